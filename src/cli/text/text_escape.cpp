// Escaping and quoting of texts for the decode, check and keys commands.
#include "cli/text/text_escape.h"

#include "cli/text/shortest_text.h"

#include <cmath>
#include <cstdio>

namespace usipost::cli {
namespace {

void AppendLatin1(std::string& out, unsigned char c) {
  out += static_cast<char>(0xC0 | (c >> 6));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

// The escapes that profile texts and JSON strings write alike; null for any other byte.
const char* CommonEscape(unsigned char c) {
  switch (c) {
    case '\\': return "\\\\";
    case '\r': return "\\r";
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\b': return "\\b";
    case '\f': return "\\f";
    default: return nullptr;
  }
}

// The bytes with the common escapes, other control bytes (and bytes above 127 unless Latin-1
// becomes UTF-8) as codes: JSON's \u00XX with its quote escaped, else the profile's \DDD.
void AppendEscaped(std::string& out, std::string_view bytes, bool json, bool latin1AsUtf8) {
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (json && c == '"') {
      out += "\\\"";
    } else if (const char* escape = CommonEscape(c)) {
      out += escape;
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && !latin1AsUtf8)) {
      char code[8];
      std::snprintf(code, sizeof code, json ? "\\u%04x" : "\\%03u", static_cast<unsigned>(c));
      out += code;
    } else if (c >= 0x80) {
      AppendLatin1(out, c);
    } else {
      out += ch;
    }
  }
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
  AppendEscaped(out, bytes, false, latin1AsUtf8);
  return out;
}

std::string JsonStringFromLatin1(std::string_view bytes) {
  std::string out = "\"";
  AppendEscaped(out, bytes, true, true);
  out += '"';
  return out;
}

std::string CsvField(std::string_view text) {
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
  char text[kShortestTextBytes];
  return std::string(text, WriteFloatText(text, value));
}

std::string JsonNumber(float value) {
  return std::isfinite(value) ? FloatText(value) : std::string("null");
}

std::string DoubleText(double value) {
  char text[kShortestTextBytes];
  return std::string(text, WriteDoubleText(text, value));
}

std::string FixedText(double value, int decimals) {
  char text[352];  // room for the largest double in fixed notation
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string out = text;
  if (out.find('.') != std::string::npos) {
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.') out.pop_back();
  }
  return out == "-0" ? "0" : out;
}

std::string Plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace usipost::cli
