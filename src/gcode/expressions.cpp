// The expression evaluator: real values, functions and binary operators evaluated left to right
// by precedence with a small operator stack, as RS274/NGC reads them.
#include "gcode/expressions.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace usipost::gcode {

namespace {

// Degrees in one radian, about 57.296: the inverse functions multiply by it to give degrees, and
// SIN, COS and TAN divide their argument by it to get radians.
constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr double kEqualTolerance = 0.0001;  // EQ and NE compare within this
// Used for two limits: how many brackets may be open at once, and how many entries the operator
// stack in ReadBracketBody holds. That stack is a local array of each open bracket, so raising
// this grows the call stack on both counts.
constexpr int kMaxDepth = 64;                 // brackets and functions nested

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void SkipBlanks(ExpressionText& t) {
  while (t.p < t.end && IsBlank(*t.p)) ++t.p;
}

// Columns count from 1, so the first character of the line is column 1.
int ColumnAt(const ExpressionText& t, const char* at) { return static_cast<int>(at - t.begin) + 1; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The word at t.p (letters, blanks between them skipped) matches `word` (lower case).
bool MatchWord(ExpressionText& t, const char* word) {
  // Works on a copy of the position, so a failed match leaves t.p where it was and the caller can
  // try the next row of its table. Nothing checks what follows the word: "MOD3" matches "mod" and
  // leaves t.p at the 3.
  const char* p = t.p;
  for (const char* w = word; *w; ++w) {
    while (p < t.end && IsBlank(*p)) ++p;
    if (p == t.end || Lower(*p) != *w) return false;
    ++p;
  }
  t.p = p;
  return true;
}

enum Operator { kNone, kPower, kTimes, kDivide, kModulo, kPlus, kMinus, kEq, kNe, kGt, kGe,
                kLt, kLe, kAnd, kOr, kXor };

struct OperatorRow {
  const char* text;
  Operator op;
  int precedence;
};

// The first row that matches wins, so "**" has to stand before "*": otherwise "2**3" would read as
// a product whose right operand starts with "*". A higher precedence binds tighter, and the lowest
// here is 2 because ReadBracketBody gives the closing "]" the value 1.
constexpr OperatorRow kOperators[] = {
    {"**", kPower, 6}, {"*", kTimes, 5}, {"/", kDivide, 5}, {"mod", kModulo, 5},
    {"+", kPlus, 4},   {"-", kMinus, 4}, {"eq", kEq, 3},    {"ne", kNe, 3},
    {"gt", kGt, 3},    {"ge", kGe, 3},   {"lt", kLt, 3},    {"le", kLe, 3},
    {"and", kAnd, 2},  {"or", kOr, 2},   {"xor", kXor, 2},
};

const OperatorRow* ReadOperator(ExpressionText& t) {
  for (const OperatorRow& row : kOperators) {
    if (MatchWord(t, row.text)) return &row;
  }
  return nullptr;
}

// Errors point at the operator, whose place is `at`, since t.p has already moved past the right
// operand. Both operands come by value, so `result` may point to the variable that was passed as
// `b`.
bool Apply(ExpressionText& t, Operator op, const char* at, double a, double b, double* result) {
  const int column = ColumnAt(t, at);
  switch (op) {
    case kPower:
      // std::pow has no real result here: [-8] ** 0.5 is refused, while [-8] ** 2 gives 64.
      if (a < 0 && b != std::floor(b)) {
        return SetError(t.error, column, "a negative number raised to a power that is not whole");
      }
      *result = std::pow(a, b);
      break;
    case kTimes: *result = a * b; break;
    case kDivide:
      if (b == 0) return SetError(t.error, column, "a division by zero");
      *result = a / b;
      break;
    case kModulo:
      if (b == 0) return SetError(t.error, column, "MOD by zero");
      *result = std::fmod(a, b);
      // std::fmod takes the sign of the dividend, so a negative remainder is moved up by the size
      // of the divisor: -7 MOD 3 is -1, then 2.
      if (*result < 0) *result += std::fabs(b);
      break;
    case kPlus: *result = a + b; break;
    case kMinus: *result = a - b; break;
    // Only EQ and NE have the tolerance; the four order comparisons are exact. With 1.00005 and 1,
    // EQ gives 1 and so does GT.
    case kEq: *result = std::fabs(a - b) < kEqualTolerance ? 1 : 0; break;
    case kNe: *result = std::fabs(a - b) >= kEqualTolerance ? 1 : 0; break;
    case kGt: *result = a > b ? 1 : 0; break;
    case kGe: *result = a >= b ? 1 : 0; break;
    case kLt: *result = a < b ? 1 : 0; break;
    case kLe: *result = a <= b ? 1 : 0; break;
    case kAnd: *result = (a != 0 && b != 0) ? 1 : 0; break;
    case kOr: *result = (a != 0 || b != 0) ? 1 : 0; break;
    case kXor: *result = ((a != 0) != (b != 0)) ? 1 : 0; break;
    case kNone: break;
  }
  // Catches what the cases above let through, such as an overflow in 10 ** 400 or zero raised to a
  // negative power.
  if (!std::isfinite(*result)) return SetError(t.error, column, "the result is not a number");
  return true;
}

// "[" was read: operands and operators up to the closing "]".
bool ReadBracketBody(ExpressionText& t, double* value) {
  // A left operand that waits, with its operator, until the right operand is complete.
  struct Entry {
    double value;
    Operator op;  // the operator after value
    int precedence;
    const char* at;
  };
  Entry stack[kMaxDepth];
  int count = 0;
  while (true) {
    double v;
    if (!ReadRealValue(t, &v)) return false;
    SkipBlanks(t);
    if (t.p == t.end) {
      return SetError(t.error, ColumnAt(t, t.p), "the expression is not closed by \"]\"");
    }
    const char* at = t.p;
    const OperatorRow* row = nullptr;
    if (*t.p == ']') {
      ++t.p;
    } else if ((row = ReadOperator(t)) == nullptr) {
      return SetError(t.error, ColumnAt(t, at), "an operator or \"]\" was expected here");
    }
    // The closing "]" counts as 1, below every operator, so it reduces all that is left on the
    // stack.
    const int precedence = row ? row->precedence : 1;
    // Reduce while the operator on the stack binds at least as tightly (left to right).
    while (count > 0 && stack[count - 1].precedence >= precedence) {
      // The popped slot stays intact during Apply, as nothing is pushed before the next turn. In
      // [1 + 2 * 3] the "*" (5) leaves "1 +" (4) waiting; "]" then makes 6 and 7. In [2 ** 3 ** 2]
      // the second "**" first reduces 2 ** 3 to 8, and the result is 64.
      const Entry& left = stack[--count];
      if (!Apply(t, left.op, left.at, left.value, v, &v)) return false;
    }
    if (row == nullptr) {
      *value = v;
      return true;
    }
    if (count == kMaxDepth) return SetError(t.error, ColumnAt(t, at), "the expression is too long");
    // After the reduction the entry below has a lower precedence than this one, so precedences
    // rise strictly from the bottom of the stack to its top.
    stack[count++] = {v, row->op, precedence, at};
  }
}

enum Function { kAbs, kAcos, kAsin, kAtan, kCos, kExp, kFix, kFup, kRound, kLn, kSin, kSqrt,
                kTan, kExists };

struct FunctionRow {
  const char* name;
  Function f;
};

// Longer names first where one starts another.
constexpr FunctionRow kFunctions[] = {
    {"abs", kAbs}, {"acos", kAcos}, {"asin", kAsin}, {"atan", kAtan}, {"cos", kCos},
    {"exists", kExists}, {"exp", kExp}, {"fix", kFix}, {"fup", kFup}, {"round", kRound},
    {"ln", kLn}, {"sin", kSin}, {"sqrt", kSqrt}, {"tan", kTan},
};

// Passes `ok` through, or reports `message` at the function's name. The callers may have stored a
// result already, so *r counts only when this returns true.
bool Domain(ExpressionText& t, const char* at, bool ok, const char* message) {
  return ok || SetError(t.error, ColumnAt(t, at), "%s", message);
}

bool ApplyFunction(ExpressionText& t, Function f, const char* at, double x, double* r) {
  switch (f) {
    case kAbs: *r = std::fabs(x); return true;
    case kAcos:
      *r = std::acos(x) * kDegrees;
      return Domain(t, at, x >= -1 && x <= 1, "the argument of ACOS lies outside -1 to 1");
    case kAsin:
      *r = std::asin(x) * kDegrees;
      return Domain(t, at, x >= -1 && x <= 1, "the argument of ASIN lies outside -1 to 1");
    case kCos: *r = std::cos(x / kDegrees); return true;
    case kExp:
      *r = std::exp(x);
      return Domain(t, at, std::isfinite(*r), "the result of EXP is too large");
    // FIX rounds down and FUP up, not toward or away from zero: FIX[-2.5] is -3 and FUP[-2.5] is
    // -2. ROUND takes halves away from zero, so ROUND[-2.5] is -3.
    case kFix: *r = std::floor(x); return true;
    case kFup: *r = std::ceil(x); return true;
    case kRound: *r = std::round(x); return true;
    case kLn:
      *r = x > 0 ? std::log(x) : 0;
      return Domain(t, at, x > 0, "the argument of LN is zero or negative");
    case kSin: *r = std::sin(x / kDegrees); return true;
    case kSqrt:
      *r = x >= 0 ? std::sqrt(x) : 0;
      return Domain(t, at, x >= 0, "the argument of SQRT is negative");
    case kTan: *r = std::tan(x / kDegrees); return true;
    // ReadFunction handles these two itself: ATAN takes two bracketed arguments, and EXISTS takes
    // a name instead of a value.
    case kAtan: case kExists: break;
  }
  return true;
}

// EXISTS[#<name>]: 1 when the named parameter is set.
bool ReadExists(ExpressionText& t, const char* at, double* value) {
  SkipBlanks(t);
  const char* open = t.p;
  if (t.p == t.end || *t.p != '[') return SetError(t.error, ColumnAt(t, at), "EXISTS needs [#<name>]");
  ++t.p;
  SkipBlanks(t);
  const char* close = static_cast<const char*>(std::memchr(t.p, ']', static_cast<size_t>(t.end - t.p)));
  // The length test comes first so that t.p[0] and t.p[1] are read only within the line.
  if (t.p + 1 >= t.end || t.p[0] != '#' || t.p[1] != '<' || close == nullptr) {
    return SetError(t.error, ColumnAt(t, open), "EXISTS takes a named parameter: EXISTS[#<name>]");
  }
  // The search stops at the "]", so a ">" further along the line cannot close this name.
  const char* nameEnd = static_cast<const char*>(std::memchr(t.p, '>', static_cast<size_t>(close - t.p)));
  if (nameEnd == nullptr) return SetError(t.error, ColumnAt(t, t.p), "the name is not closed by \">\"");
  const std::string name = NormalName(std::string_view(t.p + 2, static_cast<size_t>(nameEnd - t.p - 2)));
  *value = NamedExists(*t.store, name) ? 1 : 0;
  t.p = close + 1;
  return true;
}

bool ReadFunction(ExpressionText& t, double* value) {
  const char* at = t.p;
  for (const FunctionRow& row : kFunctions) {
    if (!MatchWord(t, row.name)) continue;
    if (row.f == kExists) return ReadExists(t, at, value);
    SkipBlanks(t);
    if (t.p == t.end || *t.p != '[') {
      return SetError(t.error, ColumnAt(t, at), "a function takes its argument in [brackets]");
    }
    double x;
    if (!ReadExpression(t, &x)) return false;
    if (row.f != kAtan) return ApplyFunction(t, row.f, at, x, value);
    SkipBlanks(t);
    if (t.p == t.end || *t.p != '/') return SetError(t.error, ColumnAt(t, at), "ATAN is written ATAN[y]/[x]");
    ++t.p;
    SkipBlanks(t);
    // The first argument is kept as y because x is read again for the second. Both signs count, so
    // the angle covers all quadrants: ATAN[1]/[-1] is 135.
    double y = x;
    if (t.p == t.end || *t.p != '[') return SetError(t.error, ColumnAt(t, at), "ATAN is written ATAN[y]/[x]");
    if (!ReadExpression(t, &x)) return false;
    *value = std::atan2(y, x) * kDegrees;
    return true;
  }
  return SetError(t.error, ColumnAt(t, at), "a number, a parameter, [ or a function was expected here");
}

// "#" and what it names, read.
bool ReadParameterValue(ExpressionText& t, double* value) {
  const char* at = t.p;
  int number = 0;
  std::string name;
  if (!ReadParameterName(t, &number, &name)) return false;
  if (number > 0 || name.empty()) {
    if (!ReadNumbered(*t.store, number, value)) {
      return SetError(t.error, ColumnAt(t, at), "there is no parameter #%d", number);
    }
    return true;
  }
  if (!ReadNamed(*t.store, name, value)) {
    return SetError(t.error, ColumnAt(t, at), "the parameter #<%s> is not set", name.c_str());
  }
  return true;
}

}  // namespace

// The caller has checked that t.p stands on "[", which is skipped unread. The depth is restored on
// failure as well as on success.
bool ReadExpression(ExpressionText& t, double* value) {
  if (t.depth >= kMaxDepth) return SetError(t.error, ColumnAt(t, t.p), "brackets nested too deep");
  ++t.p;  // "["
  ++t.depth;
  const bool ok = ReadBracketBody(t, value);
  --t.depth;
  return ok;
}

bool ReadRealValue(ExpressionText& t, double* value) {
  SkipBlanks(t);
  if (t.p == t.end) return SetError(t.error, ColumnAt(t, t.p), "a value is missing at the end of the line");
  const char c = *t.p;
  // The sign belongs to the value and is applied before any operator is seen, so [-2 ** 2] is 4,
  // not -4.
  if (c == '-' || c == '+') {
    ++t.p;
    if (!ReadRealValue(t, value)) return false;
    if (c == '-') *value = -*value;
    return true;
  }
  if (c == '[') return ReadExpression(t, value);
  if (c == '#') return ReadParameterValue(t, value);
  if ((c >= '0' && c <= '9') || c == '.') {
    bool outOfRange = false;
    const char* next = ReadPlainNumber(t.p, t.end, value, &outOfRange);
    if (next == nullptr || outOfRange) return SetError(t.error, ColumnAt(t, t.p), "the number is out of range");
    t.p = next;
    return true;
  }
  return ReadFunction(t, value);
}

bool ReadParameterName(ExpressionText& t, int* number, std::string* name) {
  const char* at = t.p;
  ++t.p;  // "#"
  SkipBlanks(t);
  *number = 0;
  name->clear();
  if (t.p < t.end && *t.p == '<') {
    const char* close = static_cast<const char*>(std::memchr(t.p, '>', static_cast<size_t>(t.end - t.p)));
    if (close == nullptr) return SetError(t.error, ColumnAt(t, t.p), "the name is not closed by \">\"");
    *name = NormalName(std::string_view(t.p + 1, static_cast<size_t>(close - t.p - 1)));
    t.p = close + 1;
    if (name->empty()) return SetError(t.error, ColumnAt(t, at), "a parameter name is empty");
    if (name->rfind("_ini[", 0) == 0 || name->rfind("_hal[", 0) == 0) {
      return SetError(t.error, ColumnAt(t, at),
                      "#<%s> reads the machine's configuration, which the import does not have",
                      name->c_str());
    }
    return true;
  }
  // The index is a single real value, not an expression: with #2 holding 7, "##2" names #7, and
  // [#2 + 1] is 8, while #[2 + 1] names #3.
  double index;
  if (!ReadRealValue(t, &index)) return false;
  const double whole = std::round(index);
  // A computed index may miss a whole number by a rounding error: 2.99995 is taken as 3, and 2.5
  // is refused.
  if (std::fabs(index - whole) > 0.0001) {
    return SetError(t.error, ColumnAt(t, at), "the parameter number %g is not whole", index);
  }
  // Written as a negated range so that a NaN, which passes the test above, fails here; the bound
  // also keeps the conversion to int in range.
  if (!(whole >= 1 && whole < 1e6)) {
    return SetError(t.error, ColumnAt(t, at), "there is no parameter #%g", whole);
  }
  *number = static_cast<int>(whole);
  return true;
}

}  // namespace usipost::gcode
