// Fixed-point printing of a double exactly as printf's "%.Nf" prints it, without printf's
// multi-precision machinery: the conversion words and text records use most, done with integer
// arithmetic. What it cannot do exactly (very large values, infinities, a rounding mode other
// than to nearest) it leaves to printf.
#pragma once

namespace usipost {

inline constexpr int kFixedTextSize = 32;  // longest fixed text plus its terminator

// The precision of a format that is exactly "%.Nf" (N from 0 to 9) or "%f" (6); -1 for any
// other format.
int FixedFormatPrecision(const char* format);

// Writes value with `precision` decimals (0 to 9) and its terminator into text, as
// snprintf(text, size, "%.*f", precision, value) would: the exact binary value rounded half to
// even, a minus sign whenever the sign bit is set. Returns the length, or -1 when printf must
// print it.
int FormatFixed(char text[kFixedTextSize], double value, int precision);

}  // namespace usipost
