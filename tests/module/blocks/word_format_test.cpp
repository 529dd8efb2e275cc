// Address words as they appear in a block: prefixes, the decimal-point and trailing-zero rules,
// suffixes, integer and prefix words, and the capacity that no word may pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "module/blocks/word_format.h"

namespace usipost {
namespace {

WordFormat Word(const char* sz0, const char* szf, int avp = 0, int av0 = 0, const char* sz1 = "",
                const char* sze = "") {
  WordFormat f{};
  std::snprintf(f.sz0, sizeof f.sz0, "%s", sz0);
  std::snprintf(f.sz1, sizeof f.sz1, "%s", sz1);
  std::snprintf(f.sze, sizeof f.sze, "%s", sze);
  std::snprintf(f.szf, sizeof f.szf, "%s", szf);
  f.avp = avp;
  f.av0 = av0;
  return f;
}

std::string Real(const WordFormat& f, double value, int afterFirst = 0) {
  char buffer[256];
  const int n = FormatRealWord(buffer, sizeof buffer, f, value, afterFirst);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
  return buffer;
}

TEST(RealWord, DecimalPointAndTrailingZeroRules) {
  struct Row {
    const char* szf;
    double value;
    int avp, av0;
    const char* expected;
  };
  const Row rows[] = {
      {"%.3f", 12.5, 0, 0, "X12.5"},
      {"%.3f", 12.5, 0, 1, "X12.500"},
      {"%.3f", 12.0, 0, 0, "X12"},
      {"%.3f", 12.0, 1, 0, "X12."},
      {"%.3f", 12.0, 1, 1, "X12.000"},
      {"%.3f", 100.0, 0, 0, "X100"},
      {"%.3f", 0.0, 0, 0, "X0"},
      {"%.3f", -0.0004, 0, 0, "X-0"},       // the sign of a value printed as zero stays
      {"%.3f", -0.0004, 1, 0, "X-0."},
      {"%.3f", 1200.0, 0, 0, "X1200"},      // stops at the point: never X12
      {"%.0f", 12.0, 0, 0, "X12"},
      {"%.0f", 12.0, 1, 0, "X12."},
      {"%.0f", 12.0, 1, 1, "X12."},
      {"%.3fmm", 12.5, 0, 0, "X12.500mm"},  // a literal tail stops the zero removal
      // An exponent that ends the number is kept whole; the rules work on the digits before it.
      {"%e", 1.2e20, 0, 0, "X1.2e+20"},
      {"%e", 1.5e20, 0, 0, "X1.5e+20"},
      {"%e", 1.5e20, 0, 1, "X1.500000e+20"},
      {"%E", 1e-20, 0, 0, "X1E-20"},
      {"%E", 1e-20, 1, 0, "X1.E-20"},
      {"%.0e", 12.0, 1, 0, "X1.e+01"},      // the point goes before the exponent
      {"%g", 1e20, 1, 0, "X1.e+20"},
      {"%#g", 1e20, 0, 0, "X1e+20"},
      {"%g", 12.5, 0, 0, "X12.5"},
      {"%g", 100000.0, 1, 0, "X100000."},
      {"%.4a", 3.0, 0, 0, "X0x1.8p+1"},
      {"%emm", 1.2e20, 0, 0, "X1.200000e+20mm"},  // literal tail after an exponent form
      {"%.3fE5", 12.5, 0, 0, "X12.500E5"},        // an exponent-like literal is not an exponent
      {"", 12.5, 1, 0, "X"},                      // an empty format prints no number
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.szf) + " " + std::to_string(row.value));
    EXPECT_EQ(Real(Word("X", row.szf, row.avp, row.av0), row.value), row.expected);
  }
}

TEST(RealWord, PrefixFollowsAfterFirstAndSuffixCloses) {
  EXPECT_EQ(Real(Word("G4", " H%.0f", 0, 0, " G4"), 1000.0, 0), "G4 H1000");
  EXPECT_EQ(Real(Word("G4", " H%.0f", 0, 0, " G4"), 1000.0, 1), " G4 H1000");
  EXPECT_EQ(Real(Word("X", "%.3f", 0, 0, ""), 12.5, 1), "12.5");  // empty sz1 still chosen
  EXPECT_EQ(Real(Word("X", "%.3f", 0, 0, "", "mm"), 12.0, 0), "X12mm");
  EXPECT_EQ(Real(Word("X", "", 0, 0, "", ";"), 12.0, 0), "X;");
}

TEST(RealWord, NonFiniteValuesPrintAsTheFormatPrintsThem) {
  EXPECT_EQ(Real(Word("X", "%.3f", 1, 0), INFINITY), "Xinf");
  EXPECT_EQ(Real(Word("X", "%.3F", 1, 0), -INFINITY), "X-INF");
}

TEST(RealWord, BareRealHasNoPrefixOrSuffix) {
  char buffer[32];
  EXPECT_EQ(FormatBareReal(buffer, sizeof buffer, "%.3f", 0, 0, 2.5), 3);
  EXPECT_STREQ(buffer, "2.5");
  EXPECT_EQ(FormatBareReal(buffer, sizeof buffer, "%.0f", 1, 1, 0.0), 2);
  EXPECT_STREQ(buffer, "0.");
}

// Every formatter stays inside its capacity: a word that fits exactly is written, one byte more
// is refused, and the bytes after the capacity are never touched.
TEST(Words, NeverWritePastCapacity) {
  const WordFormat x = Word("X", "%.3f", 1, 0, "", "mm");
  struct Row {
    int capacity;
    int expected;
  };
  // "X12.mm" is 6 characters: it needs 7 bytes.
  const Row rows[] = {{7, 6}, {6, -1}, {5, -1}, {4, -1}, {2, -1}, {1, -1}, {0, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.capacity);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(FormatRealWord(buffer, row.capacity, x, 12.0, 0), row.expected);
    for (int i = row.capacity; i < static_cast<int>(sizeof buffer); ++i) EXPECT_EQ(buffer[i], '#');
    if (row.capacity > 0) {
      EXPECT_LT(std::strlen(buffer), static_cast<size_t>(row.capacity));
    }
  }
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(FormatIntWord(buffer, 4, Word("T", "%d"), 123, 0), -1);
  EXPECT_EQ(buffer[4], '#');
  EXPECT_EQ(FormatIntWord(buffer, 5, Word("T", "%d"), 123, 0), 4);
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(FormatPrefixWord(buffer, 3, "G01", "", 0), -1);
  EXPECT_EQ(buffer[3], '#');
  EXPECT_EQ(FormatPrefixWord(buffer, 4, "G01", "", 0), 3);
}

TEST(IntWord, PrefixThenNumberWithoutRules) {
  struct Row {
    WordFormat f;
    int value, afterFirst;
    const char* expected;
  };
  const Row rows[] = {
      {Word("T", "%d", 1, 0, " T"), 5, 0, "T5"},
      {Word("T", "%d", 1, 0, " T"), 5, 1, " T5"},
      {Word("T", "%03d", 0, 0, " T", ".0"), 7, 0, "T007"},  // no suffix, no point
      {Word("D", "", 0, 0, " D"), 7, 1, " D"},               // empty format: the prefix alone
  };
  for (const Row& row : rows) {
    char buffer[32];
    EXPECT_EQ(FormatIntWord(buffer, sizeof buffer, row.f, row.value, row.afterFirst),
              static_cast<int>(std::strlen(row.expected)));
    EXPECT_STREQ(buffer, row.expected);
  }
}

TEST(PrefixWord, ChoosesByAfterFirst) {
  char buffer[16];
  EXPECT_EQ(FormatPrefixWord(buffer, sizeof buffer, "G1", " G1", 0), 2);
  EXPECT_STREQ(buffer, "G1");
  EXPECT_EQ(FormatPrefixWord(buffer, sizeof buffer, "G1", " G1", 1), 3);
  EXPECT_STREQ(buffer, " G1");
}

}  // namespace
}  // namespace usipost
