// Expressions of a program: a real value (a number, a parameter read "#..", "[expression]",
// a function "SIN[..]", "ATAN[..]/[..]", "EXISTS[#<name>]") and the binary operators with their
// precedence: ** above * / MOD above + - above EQ NE GT GE LT LE above AND OR XOR, each left to
// right. Angles are in degrees. Every fault (a division by zero, a function outside its domain,
// an unset named parameter) is an error at its column.
#pragma once

#include <string>

#include "gcode/block_words.h"
#include "gcode/parameters.h"

namespace usipost::gcode {

// Where the evaluator stands in a line. Columns count from `begin`.
struct ExpressionText {
  const char* begin;  // the line's first character
  const char* end;    // just past its last
  const char* p;      // the next character to read
  const ParameterStore* store;
  ImportError* error;
  int depth = 0;  // brackets open
};

// Reads a real value at t.p ("-" or "+" may stand before it), moving t.p past it.
bool ReadRealValue(ExpressionText& t, double* value);

// Reads "[...]" at t.p.
bool ReadExpression(ExpressionText& t, double* value);

// Reads the parameter that "#" at t.p names (for an assignment): *number > 0 for a numbered
// one, else *name holds the normal name. The index of "##2" or "#[..]" is evaluated.
bool ReadParameterName(ExpressionText& t, int* number, std::string* name);

// True when the character starts a real value other than a plain number ("#", "[" or a
// function's letter).
inline bool StartsComputedValue(char c) { return c == '#' || c == '['; }

}  // namespace usipost::gcode
