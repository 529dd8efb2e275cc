// Programs as controllers and CAM systems write them: moves before the program gives every
// axis (taken from the start position), G92 before the first move, mode-reset blocks, a dwell
// before a move, comments after "%", blanks inside numbers and M codes the import does not know.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gcode_import_run.h"

namespace usipost {
namespace {

using test_support::AllRecords;
using test_support::Import;

struct DialectCase {
  const char* name;
  const char* program;
  std::vector<std::string> records;
  long long startLine;  // line of the warning about axes taken from the start; 0: none
  unsigned startAxes;   // those axes (bit 0 X, 1 Y, 2 Z)
  double start[3] = {0, 0, 0};
};

void PrintTo(const DialectCase& c, std::ostream* out) { *out << c.name; }

class Dialects : public ::testing::TestWithParam<DialectCase> {};

TEST_P(Dialects, ImportAsTheMachineRunsThem) {
  const DialectCase& c = GetParam();
  gcode::ImportOptions options;
  for (int i = 0; i < 3; ++i) options.start[i] = c.start[i];
  const test_support::ImportRun run = Import(c.program, options);
  ASSERT_TRUE(run.ok) << run.error.line << ":" << run.error.column << ": " << run.error.message;
  EXPECT_EQ(AllRecords(run.job), c.records);
  EXPECT_EQ(run.counts.startLine, c.startLine);
  EXPECT_EQ(run.counts.startAxes, c.startAxes);
}

const DialectCase kCases[] = {
    {"FeedFirst", "G21 G90\nG1 Z5 F500\nG1 X10", {"rapid 0 0 0", "line 0 0 5", "line 10 0 5"}, 2,
     7},
    {"ArcFirst", "G2 X10 Y0 I5 J0", {"rapid 0 0 0", "cw 10 0 0 @ 5 0 0"}, 1, 7},
    {"RapidGaveSomeAxes", "G0 X3 Y4\nG1 Z-1", {"rapid 3 4 0", "line 3 4 -1"}, 2, 4},
    {"ReferenceReturnFirst",
     "G91 G28 Z0\nG90 G1 X5 Y5 F100",
     {"rapid 0 0 0", "line 5 5 0"},
     2,
     7},
    {"IncrementalFirst", "G91 G1 X10 Y5", {"rapid 0 0 0", "line 10 5 0"}, 1, 7},
    {"StartGiven", "G1 X5", {"rapid 1 2 3", "line 5 2 3"}, 1, 7, {1, 2, 3}},
    {"StartInInches", "G20 G1 X1", {"rapid 25.4 0 0", "line 25.4 0 0"}, 1, 7, {1, 0, 0}},
    {"OffsetSetsTheStart", "G92 X0 Y0 Z0\nG1 X5 F100", {"rapid 0 0 0", "line 5 0 0"}, 0, 0},
    {"OffsetSetsAnotherStart", "G92 X10 Y0 Z5\nG1 X15", {"rapid 10 0 5", "line 15 0 5"}, 0, 0},
    {"OffsetOffWithoutOffset",
     "G0 X0 Y0 Z5\nG92.1\nG92.2\nG1 X5",
     {"rapid 0 0 5", "line 5 0 5"},
     0,
     0},
    {"SafetyBlocks",
     "G0 G17 G21 G40 G49 G80 G90\nG53 G90 G40\nG0 X1 Y1 Z5\nX2",
     {"rapid 1 1 5", "rapid 2 1 5"},
     0,
     0},
    {"CycleCancelThenMotionMode", "G0 X0 Y0 Z5\nG80 G1\nX2", {"rapid 0 0 5", "line 2 0 5"}, 0, 0},
    {"DwellThenMove", "G0 X0 Y0 Z5\nG4 P0.5 G0 X20 Y20", {"rapid 0 0 5", "rapid 20 20 5"}, 0, 0},
    {"TapeMarkWithComment",
     "% (part 12)\nG0 X0 Y0 Z5\n%;end\nG0 X9",
     {"rapid 0 0 5"},
     0,
     0},
    {"BlanksInsideNumbers", "G0 X 1 0.5 Y - 2 Z5 . 2 5", {"rapid 10.5 -2 5.25"}, 0, 0},
    {"UnknownMCodesWithoutMotion",
     "M62 P1\nG0 X0 Y0 Z1\nM300 S30\nM62 P2",
     {"rapid 0 0 1"},
     0,
     0},
};

INSTANTIATE_TEST_SUITE_P(Programs, Dialects, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Dialects, UnknownMCodesAreCountedOnceEach) {
  const test_support::ImportRun run = Import("M62 P1\nG0 X0 Y0 Z1\nM300 S30\nM62 P2\n");
  ASSERT_TRUE(run.ok) << run.error.message;
  EXPECT_EQ(run.counts.unknownMSkipped, 3);
  ASSERT_EQ(run.counts.unknownMCodeCount, 2);
  EXPECT_EQ(run.counts.unknownMCodes[0], 62);
  EXPECT_EQ(run.counts.unknownMCodes[1], 300);
}

}  // namespace
}  // namespace usipost
