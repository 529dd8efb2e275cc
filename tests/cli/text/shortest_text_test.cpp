// The shortest texts against the rule they follow: print with 0, 1, 2... decimals (then 1, 2...
// digits of %g) until the text reads back, on the values where a shortcut could part from it.
#include "cli/text/shortest_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/text/text_escape.h"

namespace usipost::cli {
namespace {

// The slow reference that the tests hold the library against: it prints one candidate after
// another and stops at the first that reads back, so the first hit is the shortest. Plain decimals
// are tried first, and %g takes over when the value is out of their range or needs more decimals
// than allowed.
template <typename T>
std::string ByTheRule(T value) {
  constexpr bool kFloat = std::is_same_v<T, float>;
  const double plainBelow = kFloat ? 1e9 : 1e15;
  const int maxDecimals = kFloat ? 12 : 17, maxDigits = kFloat ? 9 : 17;
  char text[64];
  const auto readsBack = [&] {
    // A float is read back as a float: "0.1" gives 0.1f exactly, while the double 0.1 differs from
    // 0.1f and would force more digits.
    if constexpr (kFloat) return std::strtof(text, nullptr) == value;
    return std::strtod(text, nullptr) == value;
  };
  const double v = value, a = std::fabs(v);
  // Zero is let in by name because it lies below 1e-5. Infinities and NaN go straight to the %g
  // loop.
  if (std::isfinite(v) && (a == 0.0 || (a >= 1e-5 && a < plainBelow))) {
    for (int decimals = 0; decimals <= maxDecimals; ++decimals) {
      std::snprintf(text, sizeof text, "%.*f", decimals, v);
      if (readsBack()) return text;
    }
  }
  // A finite value reads back by 9 digits for a float and 17 for a double. NaN equals nothing, so
  // its loop runs out and the last print stands. 1.2345678901234567e-4 also ends here: it needs 20
  // decimals, over the limit of 17.
  for (int digits = 1; digits <= maxDigits; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (readsBack()) break;
  }
  return text;
}

template <typename T>
std::string Fast(T value) {
  char text[kShortestTextBytes];
  char* end = std::is_same_v<T, float> ? WriteFloatText(text, static_cast<float>(value))
                                       : WriteDoubleText(text, static_cast<double>(value));
  // The returned end must point at the terminator, since the string below takes its length from
  // it.
  EXPECT_EQ(*end, '\0');
  return std::string(text, end);
}

// Values at the edges of each form and of each shortcut, both signs.
template <typename T>
std::vector<T> EdgeValues() {
  // Some of these sit where a float's step changes: 4194304.5 and 2097152.25 use the last bit of
  // their range, and from 16777216 on the next float is 2 away.
  std::vector<T> values = {0, 1, 0.5, 0.1, 1e-5, 9.99999e-6, 1e-4, 1e-3, 0.3, 2.5, 1.25, 1e9, 1e15,
                           123456.789, 999999.9, 1e-7, 1e-38, 1e30, 4194304.5, 2097152.25,
                           8388607.5, 16777216.0, 16777218.0, 1234567890.0, 9.5, 0.05, 0.15};
  values.push_back(std::numeric_limits<T>::min());
  values.push_back(std::numeric_limits<T>::denorm_min());
  values.push_back(std::numeric_limits<T>::max());
  values.push_back(std::numeric_limits<T>::epsilon());
  values.push_back(std::numeric_limits<T>::infinity());
  values.push_back(std::numeric_limits<T>::quiet_NaN());
  for (int e = -40; e <= 60; ++e) {
    const T p = std::ldexp(T{1}, e);  // powers of two and their neighbours
    // Below a power of two the gap to the next value is half the gap above it, so both sides are
    // tried.
    values.insert(values.end(), {p, std::nextafter(p, T{0}), std::nextafter(p, T{1e30})});
  }
  for (int e = -8; e <= 17; ++e) {
    const T p = static_cast<T>(std::pow(10.0, e));  // powers of ten and their neighbours
    values.insert(values.end(), {p, std::nextafter(p, T{0}), std::nextafter(p, T{1e30})});
  }
  // Odd eighths above 2^20, the finest step a float has there: 1048576.375 already reads back from
  // "1048576.4".
  for (int k = 1; k < 40; ++k) values.push_back(static_cast<T>(std::ldexp(2.0 * k + 1, -3) + 1048576));
  // The count is taken before the loop, which grows the vector it reads.
  const std::size_t n = values.size();
  for (std::size_t i = 0; i < n; ++i) values.push_back(-values[i]);
  return values;
}

TEST(ShortestText, FollowsTheRuleOnTheEdges) {
  for (float v : EdgeValues<float>()) EXPECT_EQ(Fast(v), ByTheRule(v)) << "float " << ByTheRule(v);
  for (double v : EdgeValues<double>()) EXPECT_EQ(Fast(v), ByTheRule(v)) << "double " << ByTheRule(v);
}

TEST(ShortestText, FollowsTheRuleOnRandomValues) {
  // The seed is fixed so that a failure comes back on the next run.
  std::mt19937_64 random(20240317);
  std::uniform_real_distribution<double> machine(-2000.0, 2000.0);
  std::uniform_int_distribution<int> decimals(0, 6);
  for (int i = 0; i < 50000; ++i) {
    // Any bit pattern, values as programs hold them (few decimals), and their neighbours.
    const std::uint64_t bits = random();
    float f;
    double d;
    const std::uint32_t low = static_cast<std::uint32_t>(bits);
    std::memcpy(&f, &low, sizeof f);
    std::memcpy(&d, &bits, sizeof d);
    ASSERT_EQ(Fast(f), ByTheRule(f));
    ASSERT_EQ(Fast(d), ByTheRule(d));
    const double scale = std::pow(10.0, decimals(random));
    const double rounded = std::round(machine(random) * scale) / scale;
    const float g = static_cast<float>(rounded);
    ASSERT_EQ(Fast(g), ByTheRule(g));
    // The neighbour of a short decimal usually needs nearly all its digits, the opposite case to g
    // itself.
    ASSERT_EQ(Fast(std::nextafter(g, 1e30f)), ByTheRule(std::nextafter(g, 1e30f)));
    ASSERT_EQ(Fast(rounded), ByTheRule(rounded));
    ASSERT_EQ(Fast(rounded * 1e-3), ByTheRule(rounded * 1e-3));
  }
}

TEST(ShortestText, TextsOfTheCommandAreTheSame) {
  // These texts are written out, so they hold even if ByTheRule and the library were changed
  // together.
  EXPECT_EQ(FloatText(-0.0f), "-0");
  EXPECT_EQ(FloatText(1.5f), "1.5");
  EXPECT_EQ(FloatText(0.1f), "0.1");
  EXPECT_EQ(FloatText(1e-6f), "1e-06");
  EXPECT_EQ(FloatText(3e9f), "3e+09");
  EXPECT_EQ(JsonNumber(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(DoubleText(0.1), "0.1");
  EXPECT_EQ(DoubleText(1.0 / 3.0), "0.3333333333333333");
  EXPECT_EQ(DoubleText(1.2345678901234567e-4), "0.00012345678901234567");
}

}  // namespace
}  // namespace usipost::cli
