// Expressions and parameters as the reference interpreter evaluates them: precedence, unary
// minus binding to its operand, MOD of negatives, FIX and ROUND, EQ's tolerance, domain errors at
// their column, and a line's reads seeing the values from before its assignments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gcode/expressions.h"
#include "gcode/parameters.h"

namespace usipost::gcode {
namespace {

// Outcome of one evaluation: value is for use only when ok is true, and error only when it is
// false.
struct Evaluated {
  bool ok;
  double value;
  ImportError error;
};

Evaluated Evaluate(const ParameterStore& store, const std::string& text) {
  Evaluated e{};
  // The first and third pointers both stand at the start of the text, so an error's column counts
  // from its first character as 1. t only points into text, the store and e.error, all of which
  // outlive the read.
  ExpressionText t{text.data(), text.data() + text.size(), text.data(), &store, &e.error};
  e.ok = ReadRealValue(t, &e.value);
  return e;
}

struct ValueCase {
  const char* text;
  double value;
};

TEST(Expressions, EvaluateAsTheReferenceDoes) {
  ParameterStore store;
  // #1 = 3 drives the indirect cases: ##1 reads #3, which was never set and so gives 0, while
  // #[#1-2] reads #1 itself and gives 3.
  WriteNumbered(store, 1, 3);
  WriteNamed(store, "_g", 2.5);
  // Stored as x and read below as #<X>, so -1 + 1 = 0 also shows that a name's case does not
  // matter.
  WriteNamed(store, "x", -1);
  // Powers group from the left, so 2**3**2 is 8**2 = 64. Division and MOD share a level, so 7/2
  // MOD 2 is 3.5 MOD 2 = 1.5. A MOD result is not negative even for a negative divisor: -3 MOD -2
  // = 1.
  const ValueCase kCases[] = {
      {"[-2**2]", 4},        {"[2**3**2]", 64},       {"[-7 MOD 3]", 2},    {"[-3 MOD -2]", 1},
      {"FIX[-2.5]", -3},     {"FUP[-2.5]", -2},       {"ROUND[-2.5]", -3},  {"ROUND[2.5]", 3},
      {"[1+2*3]", 7},        {"[7/2 MOD 2]", 1.5},    {"[2 + 1 GT 2]", 1},  {"[1 LT 2 AND 0]", 0},
      {"[1 EQ 1.00001]", 1}, {"[1 EQ 1.001]", 0},     {"[1 NE 1.00001]", 0}, {"[1 XOR 1]", 0},
      {"[0.5 AND 0.5]", 1},  {"ATAN[1]/[1]", 45},     {"ATAN[1]/[-1]", 135}, {"[-ABS[-3]]", -3},
      {"-#1", -3},           {"##1", 0},              {"#[#1-2]", 3},       {"SIN[30]", 0.5},
      {"ACOS[0]", 90},       {"[#<_g>*2]", 5},        {"[#<X> + 1]", 0},    {"EXISTS[#<_g>]", 1},
      {"EXISTS[#<_nope>]", 0}, {"[ 1 . 5 + 1]", 2.5}, {"sqrt[16]", 4},      {"[2 mod 3 ** 2]", 2},
  };
  for (const ValueCase& c : kCases) {
    const Evaluated e = Evaluate(store, c.text);
    ASSERT_TRUE(e.ok) << c.text << ": " << e.error.message;
    EXPECT_NEAR(e.value, c.value, 1e-12) << c.text;
  }
}

struct ErrorCase {
  const char* text;
  int column;
  const char* message;
};

TEST(Expressions, FaultsAreErrorsAtTheirColumn) {
  // The store stays empty: reading an unset name is an error here, unlike an unset number such as
  // #3 above, which reads as 0.
  ParameterStore store;
  const ErrorCase kCases[] = {
      {"[1 + 2/0]", 7, "a division by zero"},
      {"[5 MOD 0]", 4, "MOD by zero"},
      {"[1 + SQRT[-1]]", 6, "the argument of SQRT is negative"},
      {"LN[0]", 1, "the argument of LN is zero or negative"},
      {"[ACOS[2]]", 2, "the argument of ACOS lies outside -1 to 1"},
      {"[-8**[1/3]]", 4, "a negative number raised to a power that is not whole"},
      {"[#<missing> + 1]", 2, "the parameter #<missing> is not set"},
      {"[1 + 2", 7, "the expression is not closed by \"]\""},
      {"[1 #1]", 4, "an operator or \"]\" was expected here"},
      {"#<_ini[axis_x]max_limit>", 1,
       "#<_ini[axis_x]max_limit> reads the machine's configuration, which the import does not have"},
      {"#1.5", 1, "the parameter number 1.5 is not whole"},
      {"#6000", 1, "there is no parameter #6000"},
      {"FOO[1]", 1, "a number, a parameter, [ or a function was expected here"},
  };
  for (const ErrorCase& c : kCases) {
    const Evaluated e = Evaluate(store, c.text);
    ASSERT_FALSE(e.ok) << c.text;
    // The column is that of the operator or function at fault, as the / at 7 in [1 + 2/0]. A
    // missing bracket is reported one past the end: [1 + 2 has six characters and gives 7.
    EXPECT_EQ(e.error.column, c.column) << c.text;
    EXPECT_STREQ(e.error.message, c.message) << c.text;
  }
}

TEST(Parameters, CallsHaveTheirOwnLocalsAndAssignmentsWaitForTheLineEnd) {
  ParameterStore store;
  ASSERT_TRUE(AssignLater(store, 1, "", 2));
  // Starts at a value no step stores, so the 0 below must come from the read itself.
  double v = -1;
  ASSERT_TRUE(ReadNumbered(store, 1, &v));
  EXPECT_EQ(v, 0);  // not yet: the line is still being read
  ApplyPending(store);
  ReadNumbered(store, 1, &v);
  EXPECT_EQ(v, 2);
  WriteNamed(store, "a", 1);
  WriteNumbered(store, 31, 7);
  const double arguments[] = {9};
  // The call gets fresh locals filled from the arguments, so #1 is 9 inside while the caller's #1
  // = 2 and "a" are hidden until LeaveCall brings them back.
  EnterCall(store, arguments, 1);
  EXPECT_FALSE(NamedExists(store, "a"));
  ReadNumbered(store, 1, &v);
  EXPECT_EQ(v, 9);
  ReadNumbered(store, 31, &v);
  EXPECT_EQ(v, 7);  // #31 and up are global
  LeaveCall(store);
  ReadNumbered(store, 1, &v);
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(NamedExists(store, "a"));
  // A number the program may not set is refused when the assignment is queued, before ApplyPending
  // runs.
  EXPECT_FALSE(AssignLater(store, 5420, "", 1));  // read-only
  EXPECT_FALSE(AssignLater(store, 0, "", 1));
  EXPECT_EQ(NormalName("My Var"), "myvar");
}

}  // namespace
}  // namespace usipost::gcode
