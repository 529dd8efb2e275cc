// Texts the command makes: messages converted for the terminal, output file names from the
// pattern, line and column of a byte offset.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/reporting/host_messages.h"
#include "cli/text/json_reader.h"
#include "cli/publishing/output_publisher.h"

namespace usipost::cli {
namespace {

struct TextCase {
  const char* input;
  const char* expected;
};

class DisplayTextCase : public ::testing::TestWithParam<TextCase> {};

TEST_P(DisplayTextCase, IsUtf8WithoutControlCharacters) {
  EXPECT_EQ(DisplayText(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayTextCase,
    ::testing::Values(
        TextCase{" Alpha  [270.0\xB0] ", " Alpha  [270.0\xC2\xB0] "},  // Latin-1 degree
        TextCase{"caf\xC3\xA9 \xB0", "caf\xC3\xA9 \xC2\xB0"},          // UTF-8 kept beside Latin-1
        TextCase{"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        TextCase{"a\x1B[2Jb\tc\r", "a?[2Jb\tc?"},  // no terminal escapes
        TextCase{"\x85", "?"}));

class MessageTextCase : public ::testing::TestWithParam<TextCase> {};

TEST_P(MessageTextCase, ShowsBytesThatAreNotTextEscaped) {
  EXPECT_EQ(MessageText(GetParam().input), GetParam().expected);
}

// A message holding a control byte holds more than text: each byte is then shown as it is, none
// taken for a Latin-1 letter.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageTextCase,
    ::testing::Values(
        TextCase{" Alpha  [270.0\xB0] ", " Alpha  [270.0\xC2\xB0] "},  // text: Latin-1 as UTF-8
        TextCase{"Write failure on \"\x14\xCD\xCC\x4C\x3F\" (program 1)",
                 "Write failure on \"\\x14\\xcd\\xccL?\" (program 1)"},
        TextCase{"on \"N10 G1\r\n\" at \\ \x7F", "on \"N10 G1\\r\\n\" at \\\\ \\x7f"},
        TextCase{"tab\tonly", "tab\tonly"}));

struct NameCase {
  const char* pattern;
  const char* job;
  int n;
  const char* expected;
};

// Named by its texts, not its addresses: the test names stay the same from run to run.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.pattern << " " << c.job; }

class OutputName : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputName, IsAPlainFileName) {
  const NameCase& c = GetParam();
  EXPECT_EQ(CheckNamePattern(c.pattern), "");
  EXPECT_EQ(OutputFileName(c.pattern, c.job, c.n, "nc"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputName,
                         ::testing::Values(NameCase{"{job}-{n}.{ext}", "PLATE", 3, "PLATE-3.nc"},
                                           NameCase{"P{n}{n}.{ext}", "x", 1, "P11.nc"},
                                           NameCase{"{job}.{ext}", "../up", 1, "_.._up.nc"},
                                           NameCase{"{job}", "", 1, "_"},
                                           NameCase{"{job}", "a\\b\nc", 1, "a_b_c"},
                                           NameCase{".{job}", "hidden", 1, "_.hidden"}));

TEST(OutputNamePattern, RefusesPathsAndUnknownPlaceholders) {
  EXPECT_EQ(CheckNamePattern("a/{n}"), "the name pattern names a file, not a path: no '/'");
  EXPECT_EQ(CheckNamePattern("{name}"),
            "unknown {name} in the name pattern: use {job}, {n}, {ext}");
  EXPECT_EQ(CheckNamePattern("{n"), "a '{' in the name pattern is not closed");
  EXPECT_EQ(CheckNamePattern("n}"), "unexpected '}' in the name pattern");
  EXPECT_EQ(CheckNamePattern(""), "the name pattern is empty");
}

TEST(TextPositionOfOffset, CountsLinesAndCharacters) {
  std::string_view text = "ab\n\xC3\xA9\xC3\xA9x\n";
  EXPECT_EQ(PositionOfOffset(text, 0).line, 1);
  EXPECT_EQ(PositionOfOffset(text, 3).line, 2);
  EXPECT_EQ(PositionOfOffset(text, 3).column, 1);
  EXPECT_EQ(PositionOfOffset(text, 7).column, 3);  // after two two-byte characters
  EXPECT_EQ(PositionOfOffset(text, 100).line, 3);
}

}  // namespace
}  // namespace usipost::cli
