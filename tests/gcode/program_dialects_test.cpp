// Programs as controllers and CAM systems write them: moves before the program gives every
// axis (taken from the start position), G92 before the first move, mode-reset blocks, a dwell
// before a move, comments after "%", blanks inside numbers and M codes the import does not know;
// and the dialects CAM posts write, each taken as its controller means it and counted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gcode_import_run.h"

namespace usipost {
namespace {

using test_support::AllRecords;
using test_support::Import;

// The rows of kCases fill these fields by position, so a new field belongs at the end with a
// default, as start has.
struct DialectCase {
  const char* name;
  const char* program;
  std::vector<std::string> records;
  long long startLine;  // line of the warning about axes taken from the start; 0: none
  // The sum of the bits of the axes still without a value: 7 when the program gave none, 4 in
  // RapidGaveSomeAxes, where G0 X3 Y4 gave X and Y and only Z comes from the start.
  unsigned startAxes;   // those axes (bit 0 X, 1 Y, 2 Z)
  // Measured in the program's own units: under G20 a start X of 1 becomes 25.4 mm, as
  // StartInInches expects.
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
  // A row with 0 here also checks that no axis came from the start, as after G92 X10 Y0 Z5, which
  // sets the position without a move and makes the first record rapid 10 0 5.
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

// GoogleTest needs these names unique and made of letters, digits and underscores, so the name of
// a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Programs, Dialects, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PostDialectCase {
  const char* name;
  const char* program;
  std::vector<std::string> records;
  gcode::DialectKind kind;  // counted
  long long count;
  long long firstLine;
  bool travelAsRapids = false;
};

void PrintTo(const PostDialectCase& c, std::ostream* out) { *out << c.name; }

class PostDialects : public ::testing::TestWithParam<PostDialectCase> {};

TEST_P(PostDialects, AreTakenAndCounted) {
  const PostDialectCase& c = GetParam();
  gcode::ImportOptions options;
  options.travelAsRapids = c.travelAsRapids;
  const test_support::ImportRun run = Import(c.program, options);
  ASSERT_TRUE(run.ok) << run.error.line << ":" << run.error.column << ": " << run.error.message;
  EXPECT_EQ(AllRecords(run.job), c.records);
  EXPECT_EQ(run.counts.dialect[c.kind], c.count);
  EXPECT_EQ(run.counts.dialectLine[c.kind], c.firstLine);
}

// A macro because neighbouring string literals join at compile time, which a named constant could
// not do. It takes up one line, which firstLine has to include.
#define START "G0 X0 Y0 Z0\n"

const PostDialectCase kPostCases[] = {
    {"ZeroCentreAlongTheNormal", START "G2 X10 Y0 I5 J0 K0\nG3 X0 Y0 I-5 K0\n",
     {"rapid 0 0 0", "cw 10 0 0 @ 5 0 0", "ccw 0 0 0 @ 5 0 0"}, gcode::kNormalCentreZero, 2, 2},
    {"TextAfterTheTapeMark", "% vfd enable\n" START "%prog1\nG1 X1\n%\nG1 X5\n",
     {"rapid 0 0 0", "line 1 0 0"}, gcode::kTapeText, 2, 1},
    {"ProgramNameAfterTheTapeMark", "%prog1\n" START "G1 X1\n",
     {"rapid 0 0 0", "line 1 0 0"}, gcode::kTapeText, 1, 1},
    {"FileNameFirst", "plate_2.nc\n" START "G1 X1\n", {"rapid 0 0 0", "line 1 0 0"},
     gcode::kFileNameLine, 1, 1},
    {"MessagesOfPrinterAndStop", START "M117 Printing layer 1\nN5 M0 Insert the pen\nG1 X2\n",
     {"rapid 0 0 0", "line 2 0 0"}, gcode::kMessageText, 2, 2},
    {"GrblCommands", "$H\n$X\n$32=1\n" START "G1 X3\n", {"rapid 0 0 0", "line 3 0 0"},
     gcode::kGrblCommand, 3, 1},
    {"WordsOfSkippedMCodesMoveNothing",  // R beside M204 is no arc radius, L no repeat
     START "G2 X10 Y0 R5\nM204 P500 R1000\nM66 P2 L0\nG1 X11\n",
     {"rapid 0 0 0", "cw 10 0 0 @ 5 0 0", "line 11 0 0"}, gcode::kMCodeWords, 2, 3},
    {"AnalogChannelsInEAreNoExtruder",  // M66, M67, M68 name their input or output by E
     START "M67 E0 Q1\nM68 E1 Q2.5\nG1 X2\n", {"rapid 0 0 0", "line 2 0 0"},
     gcode::kMCodeWords, 2, 2},
    {"LaserOffMovesCounted", "M4 S0\n" START "G1 X5 S800\nX6 S0\nM5\nG1 X7\nM3 S100\nX8\n",
     {"rapid 0 0 0", "line 5 0 0", "line 6 0 0", "line 7 0 0", "line 8 0 0"},
     gcode::kTravelMoves, 2, 4},
    {"LaserOffMovesAsRapids", "M4 S0\n" START "G1 X5 S800\nX6 S0\nM5\nG1 X7\nM3 S100\nX8\n",
     {"rapid 0 0 0", "line 5 0 0", "rapid 6 0 0", "rapid 7 0 0", "line 8 0 0"},
     gcode::kTravelMoves, 2, 4, true},
};

#undef START

INSTANTIATE_TEST_SUITE_P(Programs, PostDialects, ::testing::ValuesIn(kPostCases),
                         [](const auto& info) { return std::string(info.param.name); });

// M62, M300 and M62 again are three skipped words but two entries, listed in the order they first
// appear.
TEST(Dialects, UnknownMCodesAreCountedOnceEach) {
  const test_support::ImportRun run = Import("M62 P1\nG0 X0 Y0 Z1\nM300 S30\nM62 P2\n");
  ASSERT_TRUE(run.ok) << run.error.message;
  EXPECT_EQ(run.counts.unknownMSkipped, 3);
  // Stops the test on a wrong count, so the entries below are compared only when both are expected
  // to be filled.
  ASSERT_EQ(run.counts.unknownMCodeCount, 2);
  EXPECT_EQ(run.counts.unknownMCodes[0], 62);
  EXPECT_EQ(run.counts.unknownMCodes[1], 300);
}

}  // namespace
}  // namespace usipost
