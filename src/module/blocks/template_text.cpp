// Literal text inside a template: the backslash escape (its numeric form is decimal), the quoted
// literal copied into the block within the space left, and the decimal integer of the M codes.
#include "module/blocks/template_text.h"

#include <climits>
#include <cstdlib>

namespace usipost {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The control characters named by a letter after a backslash.
struct NamedEscape {
  char letter;  // character after the backslash
  char byte;    // byte written
};
constexpr NamedEscape kNamedEscapes[] = {
    {'b', '\b'},  // backspace
    {'f', '\f'},  // form feed
    {'n', '\n'},  // line feed
    {'r', '\r'},  // carriage return
    {'t', '\t'},  // tab
};

}  // namespace

int DecodeTemplateEscape(char* dst, const char* text, int* produced) {
  if (text[0] == '\0') {
    *produced = 0;
    return 0;
  }
  *produced = 1;
  if (IsDigit(text[0])) {
    // Up to three decimal digits, taken modulo 256: "\1234" is byte 123 followed by a 4.
    int value = 0;
    int consumed = 0;
    while (consumed < 3 && IsDigit(text[consumed])) value = value * 10 + (text[consumed++] - '0');
    *dst = static_cast<char>(value % 256);
    return consumed;
  }
  *dst = text[0];
  for (const NamedEscape& e : kNamedEscapes) {
    if (e.letter == text[0]) *dst = e.byte;
  }
  return 1;
}

int ReadQuotedLiteral(char* dst, int capacity, const char* text, int* produced, int* overflow) {
  int consumed = 0;
  int written = 0;
  auto put = [&](char c) {
    if (written < capacity - 1) {
      dst[written++] = c;
    } else {
      *overflow = 1;
    }
  };
  for (;;) {
    const char c = text[consumed];
    if (c == '\0') break;  // no closing quote: the literal runs to the end of the template
    ++consumed;
    if (c == '"') break;
    if (c != '\\') {
      put(c);
      continue;
    }
    char decoded;
    int decodedCount = 0;
    consumed += DecodeTemplateEscape(&decoded, text + consumed, &decodedCount);
    if (decodedCount > 0) put(decoded);
  }
  if (capacity > 0) dst[written] = '\0';
  *produced = written;
  return consumed;
}

int ReadTemplateInteger(const char* text, int* consumed) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  *consumed = static_cast<int>(end - text);
  // Out-of-range numbers stay out of range instead of wrapping into a valid M function number.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace usipost
