// Escaping and quoting of texts for the decode, check and keys commands.
#include "cli/text_escape.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace usipost::cli {
namespace {

// Turns raw bytes and numbers into text for terminals, CSV and JSON. The string functions go
// through the input byte by byte and append to a new string; those that turn Latin-1 into UTF-8
// share AppendLatin1, which expects a byte of 0x80 or more. The number functions try growing
// precision and parse each attempt back until it gives the same value. Nothing is kept between
// calls.
void AppendLatin1(std::string& out, unsigned char c) {
  // The top two bits go into the lead byte and the low six into the next: 0xE9 becomes 0xC3 0xA9.
  out += static_cast<char>(0xC0 | (c >> 6));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      AppendLatin1(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string EscapeText(std::string_view bytes, bool latin1AsUtf8) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        // The code has three digits for every byte, so a digit after it cannot be read as part of
        // it: byte 7 before a '1' gives \0071.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && !latin1AsUtf8)) {
          char code[8];
          std::snprintf(code, sizeof code, "\\%03u", static_cast<unsigned>(c));
          out += code;
        } else if (c >= 0x80) {
          AppendLatin1(out, c);
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string JsonStringFromLatin1(std::string_view bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
          out += code;
        } else if (c >= 0x80) {
          AppendLatin1(out, c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string CsvField(std::string_view text) {
  // A field without these characters is returned as it is; a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string FloatText(float value) {
  char text[64];
  const double v = static_cast<double>(value);
  const double a = std::fabs(v);
  // From 1e9 on the %g loop below takes over and prints 1e+09. Near 1e-5, 12 decimals leave about
  // 8 significant digits, so a value there can fall through too.
  if (std::isfinite(v) && (a == 0.0 || (a >= 1e-5 && a < 1e9))) {
    // Plain decimals read best in a program listing: 1000, not 1e+03.
    for (int decimals = 0; decimals <= 12; ++decimals) {
      std::snprintf(text, sizeof text, "%.*f", decimals, v);
      if (std::strtof(text, nullptr) == value) return text;
    }
  }
  // Nine significant digits identify any finite 32-bit float. A not-a-number equals nothing, so it
  // runs through the loop and keeps the last text.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

std::string JsonNumber(float value) {
  return std::isfinite(value) ? FloatText(value) : std::string("null");
}

std::string DoubleText(double value) {
  char text[64];
  const double a = std::fabs(value);
  if (std::isfinite(value) && (a == 0.0 || (a >= 1e-5 && a < 1e15))) {
    for (int decimals = 0; decimals <= 17; ++decimals) {
      std::snprintf(text, sizeof text, "%.*f", decimals, value);
      if (std::strtod(text, nullptr) == value) return text;
    }
  }
  // A double needs at most 17 significant digits to read back unchanged.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

std::string Plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace usipost::cli
