// Profile formats are printf formats read from a file: each is checked once after loading, before
// anything is printed with it. A safe format holds literal text, "%%" and at most one conversion
// that fits its argument, with bounded width and precision.
#pragma once

namespace usipost {

enum class FormatArgument {
  Real,     // one double: f F e E g G a A
  Integer,  // one int: d i u x X o c
};

// True when `format` may be handed to printf with one argument of the given kind.
bool IsSafeFormat(const char* format, FormatArgument argument);

}  // namespace usipost
