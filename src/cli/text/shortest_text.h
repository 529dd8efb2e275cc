// Numbers as the shortest decimal text that reads back as the same value, written straight into
// a caller's buffer: plain decimals where the value is neither tiny nor huge, else the fewest
// digits in exponent form, exactly as printing with ever more digits until the text reads back.
#pragma once

namespace usipost::cli {

// Room every text below needs, its terminating zero included.
inline constexpr int kShortestTextBytes = 64;

// The shortest text of a 32-bit float: plain decimals (at most 12) from 1e-5 to below 1e9 and
// for zero, else the fewest digits of "%g" (at most 9); "inf", "nan" and their signs as printf
// writes them. Writes at `out`, zero-terminated; returns the end of the text.
char* WriteFloatText(char* out, float value);

// The same for a double: plain decimals (at most 17) from 1e-5 to below 1e15, else up to 17
// digits of "%g".
char* WriteDoubleText(char* out, double value);

}  // namespace usipost::cli
