// Literal text in templates: escapes with their decimal numeric form, quoted literals with and
// without their closing quote and within a bounded space, and the integer reader of the M codes.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "module/blocks/template_text.h"

namespace usipost {
namespace {

TEST(TemplateEscape, DecodesOneCharacter) {
  struct Row {
    const char* text;  // after the backslash
    int byte;          // written (when produced)
    int produced, consumed;
  };
  const Row rows[] = {
      {"10", 10, 1, 2},     // decimal, not octal: line feed
      {"013", 13, 1, 3},    // carriage return
      {"1234", 123, 1, 3},  // at most three digits: the 4 stays as template text
      {"999", 999 % 256, 1, 3},
      {"7a", 7, 1, 1},
      {"b", 8, 1, 1},
      {"f", 12, 1, 1},
      {"n", 10, 1, 1},
      {"r", 13, 1, 1},
      {"t", 9, 1, 1},
      {"\"", '"', 1, 1},  // literal quote
      {"\\", '\\', 1, 1},
      {"x", 'x', 1, 1},   // a code letter made literal
      {"", 0, 0, 0},      // backslash at the end of the template
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    char out = '#';
    int produced = -1;
    EXPECT_EQ(DecodeTemplateEscape(&out, row.text, &produced), row.consumed);
    EXPECT_EQ(produced, row.produced);
    if (row.produced) {
      EXPECT_EQ(static_cast<unsigned char>(out), row.byte);
    }
  }
}

TEST(QuotedLiteral, CopiesUpToTheClosingQuote) {
  struct Row {
    const char* text;  // after the opening quote
    const char* copied;
    int consumed;
  };
  const Row rows[] = {
      {"abc\"x0", "abc", 4},     // the closing quote is consumed
      {"abc", "abc", 3},         // no closing quote: runs to the end of the template
      {"a\\\"b\"", "a\"b", 5},   // an escaped quote does not close it
      {"a\\10b\"", "a\nb", 6},
      {"ab\\", "ab", 3},         // a final backslash produces nothing
      {"\"", "", 1},
      {"", "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    char out[32];
    int produced = -1, overflow = 0;
    EXPECT_EQ(ReadQuotedLiteral(out, sizeof out, row.text, &produced, &overflow), row.consumed);
    EXPECT_EQ(std::string(out, produced), row.copied);
    EXPECT_EQ(overflow, 0);
  }
}

TEST(QuotedLiteral, StopsWritingAtItsCapacityButConsumesTheWholeLiteral) {
  char out[8] = "#######";
  int produced = 0, overflow = 0;
  EXPECT_EQ(ReadQuotedLiteral(out, 4, "abcdef\"tail", &produced, &overflow), 7);
  EXPECT_EQ(produced, 3);
  EXPECT_EQ(overflow, 1);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(out[4], '#');
}

TEST(TemplateInteger, ReadsLikeStrtolInBaseTen) {
  struct Row {
    const char* text;
    int value, consumed;
  };
  const Row rows[] = {
      {"12x", 12, 2},        {" 7", 7, 2},  {"-3", -3, 2}, {"+4", 4, 2},  {"012", 12, 3},
      {"x", 0, 0},           {" ", 0, 0},   {"", 0, 0},    {"-", 0, 0},   {"0x1", 0, 1},
      {"99999999999", INT_MAX, 11},  // beyond int stays beyond the M numbers, never wraps
      {"-99999999999", INT_MIN, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    int consumed = -1;
    EXPECT_EQ(ReadTemplateInteger(row.text, &consumed), row.value);
    EXPECT_EQ(consumed, row.consumed);
  }
}

}  // namespace
}  // namespace usipost
