// The check that makes a profile format safe to hand to printf: one left-to-right pass with
// explicit states (literal, after "%", flags, width, precision, conversion). Anything the check
// does not know is refused: "%s", "%n", "%p", "*", positional arguments, length modifiers.
#include "module/blocks/format_check.h"

namespace usipost {
namespace {

// Width and precision stay small so that one word can never fill the 1024-byte block.
constexpr int kMaxFieldDigits = 3;
constexpr int kMaxFieldValue = 200;

// The conversions a word format may hold, with the flags and precision the C library defines
// for each (the others are undefined behaviour and refused).
struct ConversionRow {
  char letter;               // conversion character
  FormatArgument argument;   // argument it consumes
  bool hashAllowed;          // "#" is defined for it
  bool zeroAllowed;          // "0" is defined for it
  bool precisionAllowed;     // ".n" is defined for it
};
constexpr ConversionRow kConversions[] = {
    {'f', FormatArgument::Real, true, true, true},      // fixed point
    {'F', FormatArgument::Real, true, true, true},      // fixed point, upper-case INF/NAN
    {'e', FormatArgument::Real, true, true, true},      // exponent form
    {'E', FormatArgument::Real, true, true, true},      // exponent form, upper case
    {'g', FormatArgument::Real, true, true, true},      // shortest of f and e
    {'G', FormatArgument::Real, true, true, true},      // shortest of F and E
    {'a', FormatArgument::Real, true, true, true},      // hexadecimal floating point
    {'A', FormatArgument::Real, true, true, true},      // hexadecimal, upper case
    {'d', FormatArgument::Integer, false, true, true},  // signed decimal
    {'i', FormatArgument::Integer, false, true, true},  // signed decimal
    {'u', FormatArgument::Integer, false, true, true},  // unsigned decimal
    {'x', FormatArgument::Integer, true, true, true},   // hexadecimal
    {'X', FormatArgument::Integer, true, true, true},   // hexadecimal, upper case
    {'o', FormatArgument::Integer, true, true, true},   // octal
    {'c', FormatArgument::Integer, false, false, false},  // one character
};

const ConversionRow* FindConversion(char c) {
  for (const ConversionRow& row : kConversions) {
    if (row.letter == c) return &row;
  }
  return nullptr;
}

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

enum class State {
  Literal,    // copying text; "%" opens a conversion
  Percent,    // just after "%": "%%" or the start of a conversion
  Flags,      // among "-+ #0"
  Width,      // digits of the minimum width
  Precision,  // digits after "."
};

// Adds one digit to a width or precision; false when it grows beyond the bounds.
bool AddDigit(int& digits, int& value, char c) {
  value = value * 10 + (c - '0');
  return ++digits <= kMaxFieldDigits && value <= kMaxFieldValue;
}

}  // namespace

bool IsSafeFormat(const char* format, FormatArgument argument) {
  if (format == nullptr) return false;
  State state = State::Literal;
  int conversions = 0;
  bool hash = false, zero = false, precision = false;
  int digits = 0, value = 0;
  for (const char* p = format;; ++p) {
    const char c = *p;
    switch (state) {
      case State::Literal:
        if (c == '\0') return true;
        if (c == '%') state = State::Percent;
        continue;
      case State::Percent:
        if (c == '%') {
          state = State::Literal;
          continue;
        }
        if (conversions > 0) return false;  // one argument only
        hash = zero = precision = false;
        state = State::Flags;
        break;
      default:
        break;
    }
    // A conversion (flags, width, precision, type); each character moves it forward or ends it.
    if (state == State::Flags) {
      if (IsFlag(c)) {
        hash = hash || c == '#';
        zero = zero || c == '0';
        continue;
      }
      state = State::Width;
      digits = value = 0;
    }
    if (state == State::Width || state == State::Precision) {
      if (IsDigit(c)) {
        if (!AddDigit(digits, value, c)) return false;
        continue;
      }
      if (c == '.' && state == State::Width) {
        state = State::Precision;
        precision = true;
        digits = value = 0;
        continue;
      }
    }
    // Anything else must end the directive as a conversion that fits the argument; the end
    // of the text, "*", "$", length modifiers and unknown letters all fail here.
    const ConversionRow* row = FindConversion(c);
    if (row == nullptr || row->argument != argument) return false;
    if ((hash && !row->hashAllowed) || (zero && !row->zeroAllowed) ||
        (precision && !row->precisionAllowed)) {
      return false;
    }
    ++conversions;
    state = State::Literal;
  }
}

}  // namespace usipost
