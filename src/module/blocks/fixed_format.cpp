// Fixed-point printing with integer arithmetic: a double is m x 2^e exactly; m x 10^N fits 128
// bits for every precision taken here, so the decimal digits and the rounding of the dropped
// bits are exact, which is what printf does with its big numbers.
#include "module/blocks/fixed_format.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace usipost {
namespace {

constexpr int kMaxPrecision = 9;
constexpr std::uint64_t kPowersOfTen[kMaxPrecision + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

using Wide = unsigned __int128;

// round(value x 10^precision), halves to even, of the magnitude; false when it needs more than
// 64 bits.
bool ScaledMagnitude(std::uint64_t bits, int precision, std::uint64_t* out) {
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;  // subnormals
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const Wide scaled = static_cast<Wide>(mantissa) * kPowersOfTen[precision];  // below 2^83
  Wide whole;
  if (exponent >= 0) {
    if (exponent > 44) return false;
    whole = scaled << exponent;
  } else if (-exponent > 126) {
    whole = 0;  // below 2^83 / 2^127: far less than one half
  } else {
    const int shift = -exponent;
    whole = scaled >> shift;
    const Wide rest = scaled - (whole << shift);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
  }
  if ((whole >> 64) != 0) return false;
  *out = static_cast<std::uint64_t>(whole);
  return true;
}

}  // namespace

int FixedFormatPrecision(const char* format) {
  if (std::strcmp(format, "%f") == 0) return 6;
  if (format[0] == '%' && format[1] == '.' && format[2] >= '0' && format[2] <= '9' &&
      format[3] == 'f' && format[4] == '\0') {
    return format[2] - '0';
  }
  return -1;
}

int FormatFixed(char text[kFixedTextSize], double value, int precision) {
  if (precision < 0 || precision > kMaxPrecision || !std::isfinite(value)) return -1;
  if (std::fegetround() != FE_TONEAREST) return -1;  // printf would round the other way
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::uint64_t q;
  if (!ScaledMagnitude(bits, precision, &q)) return -1;

  // The digits, last first: at least one before the point, then the point.
  char digits[kFixedTextSize];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + q % 10);
    q /= 10;
  } while (q != 0);
  while (n < precision + 1) digits[n++] = '0';

  int length = 0;
  if ((bits >> 63) != 0) text[length++] = '-';
  for (int i = n - 1; i >= 0; --i) {
    text[length++] = digits[i];
    if (i == precision && precision > 0) text[length++] = '.';
  }
  text[length] = '\0';
  return length;
}

}  // namespace usipost
