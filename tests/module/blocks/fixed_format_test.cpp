// Fixed-point printing: byte for byte what printf's "%.Nf" prints, on the cases where rounding
// and signs are decided (exact halves, negative zero, values that round to zero, subnormals,
// the 64-bit edge) and on a large sample of random values of every magnitude; what it leaves to
// printf; and the formats it recognises.
#include "module/blocks/fixed_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace usipost {
namespace {

std::string Printf(double value, int precision) {
  char text[512];
  std::snprintf(text, sizeof text, "%.*f", precision, value);
  return text;
}

// The fixed text, or "printf" when it is left to printf.
std::string Fixed(double value, int precision) {
  char text[kFixedTextSize];
  std::memset(text, 'X', sizeof text);
  const int n = FormatFixed(text, value, precision);
  if (n < 0) return "printf";
  EXPECT_EQ(static_cast<int>(std::strlen(text)), n);
  return text;
}

TEST(FixedFormat, DecidingCasesPrintAsPrintfPrintsThem) {
  const struct {
    double value;
    int precision;
    const char* text;
  } rows[] = {
      {0.125, 2, "0.12"},          // exact half: to even
      {0.375, 2, "0.38"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {0.5, 0, "0"},
      {1.0005, 3, "1.000"},        // below the half in binary
      {-0.0, 3, "-0.000"},         // negative zero keeps its sign
      {-0.0004, 3, "-0.000"},      // so does a value that rounds to zero
      {-1.5, 0, "-2"},
      {123.456, 6, "123.456000"},
      {5e-324, 9, "0.000000000"},  // smallest subnormal
      {1e-10, 9, "0.000000000"},
      {5e-10, 9, "0.000000001"},   // 5e-10 lies just above the half
      {0.0, 0, "0"},
      {18446744073709.551, 6, "18446744073709.550781"},  // last digits of the binary value
      {9007199254740993.0, 0, "9007199254740992"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Fixed(row.value, row.precision), row.text) << row.value << " %." << row.precision;
    EXPECT_EQ(Printf(row.value, row.precision), row.text) << "the row itself is printf's text";
  }
}

TEST(FixedFormat, RandomValuesOfEveryMagnitudeMatchPrintf) {
  std::mt19937_64 random(20240611);
  int compared = 0;
  for (int i = 0; i < 100000; ++i) {
    double value;
    const std::uint64_t bits = random();
    if (i % 2 == 0) {
      std::memcpy(&value, &bits, sizeof value);  // any double at all
    } else {
      // Values on a decimal grid and next to it, where ties and carries happen.
      const double step = std::pow(10.0, -static_cast<int>(bits % 10));
      value = static_cast<double>(static_cast<std::int64_t>(bits >> 20) % 2000000) * step / 8;
      if ((bits >> 5) & 1) value = std::nextafter(value, (bits >> 6) & 1 ? 1e300 : -1e300);
    }
    const int precision = static_cast<int>((bits >> 8) % 10);
    const std::string fixed = Fixed(value, precision);
    if (fixed == "printf") continue;
    ++compared;
    ASSERT_EQ(fixed, Printf(value, precision)) << std::hexfloat << value << " %." << precision;
  }
  EXPECT_GT(compared, 50000);
}

TEST(FixedFormat, LeavesToPrintfWhatItCannotPrintExactly) {
  EXPECT_EQ(Fixed(std::numeric_limits<double>::infinity(), 3), "printf");
  EXPECT_EQ(Fixed(std::numeric_limits<double>::quiet_NaN(), 3), "printf");
  EXPECT_EQ(Fixed(1e20, 3), "printf");   // more than 64 bits once scaled
  EXPECT_EQ(Fixed(1.0, 10), "printf");   // beyond the precisions it takes
  EXPECT_EQ(Fixed(1.0, -1), "printf");
  std::fesetround(FE_UPWARD);
  EXPECT_EQ(Fixed(1.0, 3), "printf");    // printf rounds by the mode in force
  std::fesetround(FE_TONEAREST);
}

TEST(FixedFormat, RecognisesOnlyPlainFixedFormats) {
  const struct {
    const char* format;
    int precision;
  } rows[] = {
      {"%f", 6}, {"%.0f", 0}, {"%.3f", 3}, {"%.9f", 9},
      {"%.10f", -1}, {"%8.3f", -1}, {"%+.3f", -1}, {"%.3fmm", -1}, {"X%.3f", -1},
      {"%.3e", -1}, {"%.f", -1}, {"%.3lf", -1}, {"", -1},
  };
  for (const auto& row : rows) EXPECT_EQ(FixedFormatPrecision(row.format), row.precision) << row.format;
}

}  // namespace
}  // namespace usipost
