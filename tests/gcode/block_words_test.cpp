// Splitting lines into words: a line read where its line end follows (the common blocks take a
// reader of their own there) gives the same words as the full reader, and every number is the
// nearest double.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

#include "gcode/block_words.h"

namespace usipost {
namespace {

using gcode::BlockWords;

// EXPECT_TRUE doesn't stop the test, so a line that fails to parse is reported with its text and
// the words filled so far are still returned and compared.
BlockWords Parse(const std::string& line) {
  BlockWords words{};
  gcode::ImportError error{};
  EXPECT_TRUE(gcode::ParseBlock(line, &words, &error)) << line << ": " << error.message;
  return words;
}

BlockWords ParseBeforeLineEnd(const std::string& line) {
  // The line end has to lie in memory right behind the view: substr cuts it off the text to be
  // read, while withEnd keeps the byte itself alive during the call.
  const std::string withEnd = line + "\n";
  BlockWords words{};
  gcode::ImportError error{};
  EXPECT_TRUE(gcode::ParseBlockBeforeLineEnd(std::string_view(withEnd).substr(0, line.size()),
                                             &words, &error))
      << line << ": " << error.message;
  return words;
}

// Words, values (to the bit), codes and columns must agree.
void ExpectSameWords(const BlockWords& a, const BlockWords& b, const std::string& line) {
  // Bit 0 of present stands for A and bit 25 for Z, so X is bit 23. Values and columns are
  // compared only for letters whose bit is set. A failed ASSERT leaves this helper, not the test
  // that called it.
  ASSERT_EQ(a.present, b.present) << line;
  for (int i = 0; i < 26; ++i) {
    if ((a.present >> i & 1u) == 0) continue;
    // Comparing bits tells -0 from 0, which == would not; the word Z-0 in the plain blocks depends
    // on this.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.value[i]), std::bit_cast<std::uint64_t>(b.value[i]))
        << line << " letter " << static_cast<char>('A' + i);
    EXPECT_EQ(a.column[i], b.column[i]) << line;
  }
  ASSERT_EQ(a.gCount, b.gCount) << line;
  for (int i = 0; i < a.gCount; ++i) {
    EXPECT_EQ(a.g[i].code, b.g[i].code) << line;
    EXPECT_EQ(a.g[i].column, b.g[i].column) << line;
  }
  ASSERT_EQ(a.mCount, b.mCount) << line;
  for (int i = 0; i < a.mCount; ++i) EXPECT_EQ(a.m[i].code, b.m[i].code) << line;
}

// std::from_chars rounds correctly, which makes it the reference for both readers. It takes a
// leading minus but no plus, and the generator below writes only a minus.
double Nearest(const std::string& number) {
  double v = 0;
  std::from_chars(number.data(), number.data() + number.size(), v, std::chars_format::fixed);
  return v;
}

TEST(BlockWords, PlainBlocksReadAsByTheFullReader) {
  const char* const kLines[] = {
      "G1 X12.5 Y-3.25 F1200", "G0X0Y0Z5", "  G2 X1 Y2 I0.25 J0  ", "X.5 Y5. Z-0",
      "G90.1 G17 G21", "G1.0 X1", "M6.0 T3", "N123456789012 G1 X1",
      "X999999999.999999 Y-1000000000", "X0.1234567890123456789 Y123456789.012345 Z12345678.90123456",
      "G00 G01 M03 S12000", "X00000000000000000001.5",
  };
  for (const std::string line : kLines) {
    ExpectSameWords(ParseBeforeLineEnd(line), Parse(line), line);
  }
}

TEST(BlockWords, RandomNumbersAreTheNearestDouble) {
  std::mt19937_64 random(12345);
  // The fixed seed gives the same 200000 numbers on every run, so a failing line can be
  // reproduced.
  for (int n = 0; n < 200000; ++n) {
    std::string number = random() % 2 ? "-" : "";
    const int whole = static_cast<int>(random() % 10), fraction = static_cast<int>(random() % 10);
    for (int i = 0; i < whole; ++i) number += static_cast<char>('0' + random() % 10);
    if (fraction > 0 || whole == 0) number += '.';
    // A number without any digit must not arise: with whole and fraction both 0 the point is still
    // written and the second condition adds one digit, giving for example ".7". With whole 3 and
    // fraction 0 there is no point at all.
    for (int i = 0; i < fraction || (whole == 0 && i == 0); ++i) {
      number += static_cast<char>('0' + random() % 10);
    }
    const std::string line = "G1 X" + number + " Y1";
    const BlockWords plain = ParseBeforeLineEnd(line);
    // Agreement of the two readers alone would miss an error they share, so the value is first
    // held against the standard library.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(gcode::Value(plain, 'X')),
              std::bit_cast<std::uint64_t>(Nearest(number)))
        << line;
    ExpectSameWords(plain, Parse(line), line);
  }
}

}  // namespace
}  // namespace usipost
