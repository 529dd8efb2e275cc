// Shortest round-trip texts of floats and doubles, by the rule of printing with more and more
// digits until the text reads back, found from the shortest digits that read back (to_chars).
#include "cli/text/shortest_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// The shortest digits and the rule can part only where a value is a power of two (its lower
// neighbour is nearer than its upper one) or lies exactly halfway between two texts of that
// length: those few, and infinities and not-a-numbers, are printed and read back as the rule says.
namespace usipost::cli {
namespace {

template <typename T>
struct Layout;
template <>
struct Layout<float> {
  using Bits = std::uint32_t;
  static constexpr int kMantissaBits = 23, kBias = 127;
  static constexpr double kPlainBelow = 1e9;
  static constexpr int kMaxDecimals = 12, kMaxDigits = 9;
};
template <>
struct Layout<double> {
  using Bits = std::uint64_t;
  static constexpr int kMantissaBits = 52, kBias = 1023;
  static constexpr double kPlainBelow = 1e15;
  static constexpr int kMaxDecimals = 17, kMaxDigits = 17;
};

// The rule itself: print with more and more digits until the text reads back.
template <typename T>
char* PrintUntilReadBack(char* out, T value) {
  using L = Layout<T>;
  const auto readsBack = [&] {
    if constexpr (std::is_same_v<T, float>) return std::strtof(out, nullptr) == value;
    return std::strtod(out, nullptr) == value;
  };
  const double v = static_cast<double>(value);
  const double a = std::fabs(v);
  if (std::isfinite(v) && (a == 0.0 || (a >= 1e-5 && a < L::kPlainBelow))) {
    for (int decimals = 0; decimals <= L::kMaxDecimals; ++decimals) {
      std::snprintf(out, kShortestTextBytes, "%.*f", decimals, v);
      if (readsBack()) return out + std::strlen(out);
    }
  }
  for (int digits = 1; digits <= L::kMaxDigits; ++digits) {
    std::snprintf(out, kShortestTextBytes, "%.*g", digits, v);
    if (readsBack()) break;
  }
  return out + std::strlen(out);
}

// The shortest digits of a value: digits[0..count) with the first at 10^exponent.
struct Digits {
  char digits[24];
  int count = 0;
  int exponent = 0;
};

// From to_chars' exponent form "d.ddde+XX".
template <typename T>
Digits ShortestDigits(T magnitude) {
  char text[48];
  const char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
  Digits d;
  const char* p = text;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.count++] = *p;
  }
  std::from_chars(p + (p[1] == '+' ? 2 : 1), end, d.exponent);
  return d;
}

// Plain decimals: every digit up to the last, with zeros before the point when the first digit
// stands below it.
char* WritePlain(char* out, const Digits& d) {
  if (d.exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int i = -1; i > d.exponent; --i) *out++ = '0';
    std::memcpy(out, d.digits, d.count);
    return out + d.count;
  }
  for (int i = 0; i <= d.exponent || i < d.count; ++i) {
    if (i == d.exponent + 1) *out++ = '.';
    *out++ = i < d.count ? d.digits[i] : '0';
  }
  return out;
}

// "%g"'s exponent form: "d.ddde-05", at least two exponent digits.
char* WriteExponent(char* out, const Digits& d) {
  *out++ = d.digits[0];
  if (d.count > 1) {
    *out++ = '.';
    std::memcpy(out, d.digits + 1, d.count - 1);
    out += d.count - 1;
  }
  *out++ = 'e';
  *out++ = d.exponent < 0 ? '-' : '+';
  const int e = std::abs(d.exponent);
  if (e >= 100) *out++ = static_cast<char>('0' + e / 100);
  *out++ = static_cast<char>('0' + e / 10 % 10);
  *out++ = static_cast<char>('0' + e % 10);
  return out;
}

template <typename T>
char* WriteShortest(char* out, T value) {
  using L = Layout<T>;
  using Bits = typename L::Bits;
  if (!std::isfinite(value)) return PrintUntilReadBack(out, value);
  const double v = static_cast<double>(value);
  const double a = std::fabs(v);
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  if (a == 0.0) {
    *p++ = '0';
    *p = '\0';
    return p;
  }
  const bool plain = a >= 1e-5 && a < L::kPlainBelow;
  if (plain && a == std::floor(a)) {
    // A whole number prints exactly with no decimals, and reads back.
    p = std::to_chars(p, p + 24, static_cast<std::uint64_t>(a)).ptr;
    *p = '\0';
    return p;
  }
  Bits bits;
  std::memcpy(&bits, &value, sizeof bits);
  const Bits mantissa = bits & ((Bits{1} << L::kMantissaBits) - 1);
  const int field = static_cast<int>((bits >> L::kMantissaBits) & ((Bits{1} << (sizeof(T) * 8 - 1 - L::kMantissaBits)) - 1));
  if (mantissa == 0) return PrintUntilReadBack(out, value);  // a power of two
  // value = odd x 2^binaryExponent
  const Bits significand = field == 0 ? mantissa : mantissa | (Bits{1} << L::kMantissaBits);
  const int zeros = __builtin_ctzll(significand);
  const int binaryExponent = (field == 0 ? 1 : field) - L::kBias - L::kMantissaBits + zeros;
  if (plain) {
    // Most values: the shortest plain text straight away, its last decimal at 10^-decimals.
    char* end = std::to_chars(p, p + 48, std::fabs(value), std::chars_format::fixed).ptr;
    const char* point = static_cast<const char*>(std::memchr(p, '.', static_cast<std::size_t>(end - p)));
    const int decimals = point != nullptr ? static_cast<int>(end - point - 1) : 0;
    if (point != nullptr && decimals <= L::kMaxDecimals) {
      if (binaryExponent == -decimals - 1) return PrintUntilReadBack(out, value);
      *end = '\0';
      return end;
    }
  }
  const Digits d = ShortestDigits(std::fabs(value));
  const int last = d.exponent - (d.count - 1);  // the last digit stands at 10^last
  // Halfway between two texts of that length: twice the value over 10^last is odd.
  if (binaryExponent == last - 1) return PrintUntilReadBack(out, value);
  if (plain && -last <= L::kMaxDecimals) {
    p = WritePlain(p, d);
  } else if (d.exponent < -4 || d.exponent >= d.count) {
    p = WriteExponent(p, d);
  } else {
    p = WritePlain(p, d);
  }
  *p = '\0';
  return p;
}

}  // namespace

char* WriteFloatText(char* out, float value) { return WriteShortest(out, value); }

char* WriteDoubleText(char* out, double value) { return WriteShortest(out, value); }

}  // namespace usipost::cli
