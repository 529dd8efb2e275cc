// Showing program and profile texts safely on a terminal and in files: control bytes in the
// profile's own escape codes, Latin-1 bytes as UTF-8, quoting for CSV and JSON, numbers and counts.
#pragma once

#include <string>
#include <string_view>

namespace usipost::cli {

// Control bytes and the backslash in the profile's escape codes (\r, \n, \t, \b, \f, \\ and a
// backslash with three decimal digits for any other control byte); bytes above 127 are Latin-1
// and become UTF-8. Decoding the result with the profile's escape decoding gives back the bytes
// (for ASCII text). With `latin1AsUtf8` false, bytes above 127 get decimal codes too, so the
// result is plain ASCII and always decodes back to the same bytes.
std::string EscapeText(std::string_view bytes, bool latin1AsUtf8 = true);

// The bytes as a JSON string literal, quotes included (Latin-1 bytes as UTF-8).
std::string JsonStringFromLatin1(std::string_view bytes);

// A CSV field: quoted when it holds a comma, a quote or a line break; quotes doubled.
std::string CsvField(std::string_view text);

// Latin-1 bytes as UTF-8, everything else unchanged.
std::string Latin1ToUtf8(std::string_view bytes);

// The shortest decimal text that reads back as the same 32-bit float.
std::string FloatText(float value);

// FloatText for JSON: null for an infinity or a not-a-number.
std::string JsonNumber(float value);

// The shortest decimal text (up to 17 digits) that reads back as the same double.
std::string DoubleText(double value);

// A value for people in fixed notation, never with an exponent: `decimals` places with the
// trailing zeros dropped ("8000000", "0.378416", "12.5").
std::string FixedText(double value, int decimals = 6);

// A count with its noun for a summary line: "1 toolpath", "3 toolpaths".
std::string Plural(long long n, const char* one, const char* many);

}  // namespace usipost::cli
