// Programs the import cannot follow: each stops with the line and column of the word at fault
// and a message that says why, never with a path that differs from the program's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/gcode_import_run.h"

namespace usipost {
namespace {

using test_support::Import;

// One program and the fault it must stop at. Lines and columns count from 1; a fault of the whole
// program, such as having no moves, has 0 for both.
struct ErrorCase {
  const char* name;
  const char* program;
  long long line;
  int column;
  const char* message;  // a part of the message
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of ErrorCase.
// Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class ImportErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ImportErrors, StopAtTheWordWithAReason) {
  const ErrorCase& c = GetParam();
  const test_support::ImportRun run = Import(c.program);
  // Ends the case here if the import succeeded, since the error fields below describe a failure
  // only.
  ASSERT_FALSE(run.ok);
  EXPECT_EQ(run.error.line, c.line);
  EXPECT_EQ(run.error.column, c.column);
  EXPECT_THAT(run.error.message, ::testing::HasSubstr(c.message));
}

#define START "G0 X0 Y0 Z0\n"

const ErrorCase kCases[] = {
    {"UnsetNamedParameter", START "G1 X#<depth>", 2, 5, "the parameter #<depth> is not set"},
    {"ReadOnlyParameter", START "#5420=2", 2, 1, "#5420 cannot be set by the program"},
    {"DivisionByZero", START "G1 X[1/0]", 2, 7, "a division by zero"},
    {"MachineConfiguration", START "G1 X#<_ini[axis_x]max_limit>", 2, 5, "machine's configuration"},
    {"SubprogramNowhere", START "M98 P1000", 2, 1, "the subprogram O1000 of M98 is not in"},
    {"ReturnOutsideACall", START "o100 endsub", 2, 1, "not running"},
    {"SubroutineNeverClosed", START "o100 sub\nG1 X1\n", 2, 1, "never closed"},
    {"SubroutineNowhere", START "o<lid> call [1]", 2, 1, "the subroutine o<lid> is not defined"},
    {"LoopNotOpen", START "o7 endwhile", 2, 1, "closes a loop that is not open"},
    {"UnknownKeyword", START "o7 loop", 2, 1, "\"loop\" is not a keyword"},
    {"EndlessRecursion", START "o<r> sub\no<r> call\no<r> endsub\no<r> call", 3, 1,
     "recursion without end"},
    {"DecimalComma", START "G1 X1 F1,5", 2, 9, "a decimal comma"},
    {"ProgramNumberWithWords", "O1 G0 X0", 1, 1, "O words"},
    {"CompensationWithoutADiameter", START "G41 D1 X5", 2, 1, "diameter of tool T1 is not known"},
    {"ReferenceSetWithAxisWords", START "G28.1 X1", 2, 7, "take no axis words"},
    {"ReferenceSetBeforeThePosition", "G0 X1\nG30.1", 2, 1, "has not given yet"},
    {"FeedAfterReferenceReturn", START "G91 G28 Z0\nG90 G1 X1", 3, 8, "has not given Z since"},
    {"IncrementalAfterReferenceReturn", START "G28\nG91 G0 X1", 3, 8, "incremental move (G91) on X"},
    {"DrillAfterReferenceReturn", START "G81 X1 Y1 Z-1 R1\nG28\nX2", 4, 1, "has not given X, Y"},
    {"MachineCoordinatesFeed", START "G53 G1 Z0", 2, 1, "G53 with a feed move"},
    {"ReferenceWithRadius", START "G28 Z0 R5", 2, 8, "R cannot be imported with G28"},
    {"AxisPlane", START "G18.1 G2 X1 I1", 2, 1, "the axis planes UV, WU and VW"},
    {"MachineData", START "G10 L3 P1", 2, 5, "G10 L1, L2, L10, L11 or L20"},
    {"LatheToolData", START "G10 L1 P1 R2 Q3", 2, 14, "orientation Q"},
    {"ToolDataWithoutTheTool", START "G10 L10 R2", 2, 1, "need the tool P"},
    {"SystemDataWithoutP", START "G10 L2 X1", 2, 1, "needs P"},
    {"SystemBeyondTheNinth", START "G10 L2 P10 X1", 2, 8, "from 0 (the one in force) to 9"},
    {"RotationBeforeYIsKnown", "G0 X1\nG10 L2 P1 R30", 2, 1, "both X and Y"},
    {"OriginFromAPositionNotGiven", "G0 X1\nG10 L20 P1 Y2", 2, 12, "has not given yet"},
    {"LocalOffsetWithoutAxes", START "G52", 2, 1, "G52 needs axis words"},
    {"UnknownG", START "G17.5", 2, 1, "G17.5 is not a G code"},
    {"UnknownMBesideAxisWords", START "G1 X1 M50", 2, 7, "M50 is not an M code"},
    {"OffsetCancelWithAxes", START "G92.1 X0", 2, 1, "take no axis words"},
    {"OffsetWithoutAxes", "G92", 1, 1, "G92 needs axis words"},
    {"DwellAxisWithoutItsTime", START "G4 G0 X2", 2, 1, "G4 with axis words"},
    {"ChipBreakingWithoutQ", START "G73 X1 Y1 Z-1 R1", 2, 5, "(G73) needs a peck depth Q"},
    {"BackBoringWithoutTheBoreTop", START "G87 X1 Y1 Z-1 R1 I1 J0", 2, 5, "top of the bore K"},
    {"LatheCycle", START "G18 G71 Q1 D1", 2, 5, "lathe cycles"},
    {"LatheThreading", START "G76 P1 Z-1 I1 J1 K2", 2, 1, "lathe threading (G76)"},
    {"SpindleSynchronised", START "G33 Z-1 K1", 2, 1, "its path follows the spindle"},
    {"Probing", START "G38.2 Z-1", 2, 1, "probing (G38)"},
    {"PolarOutsideXY", START "G18 G1 @1 ^2", 2, 8, "only stand in the XY plane"},
    {"PolarBesideX", START "G1 X1 @1", 2, 4, "X and Y cannot stand beside polar"},
    {"PolarInAnOffset", START "G92 @1", 2, 5, "only give the end of a move or a hole"},
    {"TwoMotions", START "G0 G1 X1", 2, 4, "G0 and G1 cannot stand in one block"},
    {"CycleCancelBesideAMove", START "G0 G80 X1", 2, 4, "G0 and G80 cannot stand in one block"},
    {"WordTwice", "G0 X1 X2", 1, 7, "X is given twice"},
    {"WordWithoutNumber", "G0 X", 1, 4, "X has no number"},
    {"RotaryAxis", START "G0 A90", 2, 4, "axis A"},
    {"Extruder", START "G1 X1 E0.5", 2, 7, "E"},
    {"CornerRounding", START "G1 X1 ,R2", 2, 7, "corner rounding"},
    {"BlockDelete", START "/G1 X5", 2, 1, "block delete"},
    {"UnclosedComment", "G0 X0 Y0 Z0 (note", 1, 13, "not closed"},
    {"NestedComment", "(a (b) c)", 1, 4, "another \"(\""},
    {"UnexpectedCharacter", START "G1 X1 = 2", 2, 7, "unexpected character '='"},
    {"NoMotionMode", "X1 Y1", 1, 1, "without a motion mode"},
    {"AfterCycleCancel", START "G80\nX5", 3, 1, "without a motion mode"},
    {"EndNotOnTheArc", START "G2 X10 Y0 I3 J0", 2, 4, "not on the arc"},
    {"RadiusTooSmall", START "G2 X30 Y0 R10", 2, 11, "smaller than half the distance"},
    {"FullCircleByRadius", START "G3 X0 Y0 R5", 2, 10, "cannot end where it starts"},
    {"RadiusAndCentre", START "G2 X10 Y0 I5 R5", 2, 14, "either its radius R or its centre"},
    {"ArcWithoutCentre", START "G2 X10 Y0", 2, 4, "needs its centre"},
    {"KInTheXYPlane", START "G2 X10 Y0 I5 K1", 2, 14, "K is no arc centre word"},
    {"CentreWordWithoutArc", START "G1 X10 I5", 2, 8, "no arc (G2, G3) is in force"},
    {"RadiusWithoutArc", START "G1 X10 R5", 2, 8, "neither is in force"},
    {"DwellWithAxisWords", START "G4 X2", 2, 1, "G4 with axis words"},
    {"CycleWithoutR", START "G81 X1 Y1 Z-1", 2, 5, "R plane and its depth Z"},
    {"PeckWithoutQ", START "G83 X1 Y1 Z-1 R1", 2, 5, "peck depth Q"},
    {"HoleBottomAboveR", START "G81 X1 Y1 Z2 R1", 2, 5, "lies above the R plane"},
    {"CycleRepeatK", START "G81 X1 Y1 Z-1 R1 K2", 2, 18, "K cannot be imported"},
    {"CycleDepthOfThePlane", START "G18 G81 X1 Z-1 R1", 2, 9, "R plane and its depth Y"},
    {"GCodeWithTwoDecimals", START "G90.15", 2, 1, "G90.15 is not a G code"},
    {"MCodeWithADecimal", START "M3.5", 2, 1, "M3.5 is not an M code"},
    {"TooManyPecks", START "G83 X1 Y1 Z-100000 R1 Q0.001", 2, 5, "more than 10000 pecks"},
    {"HugeNumber", START "G1 X2000000000", 2, 4, "out of range"},
    {"ToolNumber", START "T1.5 M6", 2, 1, "whole number"},
    {"LineAfterCarriageReturns", "G0 X0 Y0 Z0\r\nG1 X1\r\nG1 Q\r\n", 3, 4, "Q has no number"},
    {"NoMoves", "(only a comment)\nM30\n", 0, 0, "no moves"},
};

#undef START

// The prefix makes this suite Programs/ImportErrors. Without it the name would be that of the
// plain ImportErrors tests below, which use another fixture class, and GoogleTest does not allow
// two fixture classes in one suite. Case names become test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, ImportErrors, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImportErrors, StrictRefusesAnUnknownMCode) {
  gcode::ImportOptions options;
  // M62 stands without axis words here, and the test needs strict for its refusal; the M50 case in
  // the table sits beside an axis word and is refused under default options.
  options.strict = true;
  const test_support::ImportRun run = Import("G0 X0 Y0 Z0\nM62 P1\n", options);
  ASSERT_FALSE(run.ok);
  EXPECT_EQ(run.error.line, 2);
  EXPECT_THAT(run.error.message, ::testing::HasSubstr("M62 is not an M code"));
}

TEST(ImportErrors, AFailingSinkStopsTheImportAtThatLine) {
  const test_support::ImportRun run = Import("G0 X0 Y0 Z0\nG1 X1\nG1 X2\n", {}, 2);
  ASSERT_FALSE(run.ok);
  EXPECT_EQ(run.error.line, 2);
  EXPECT_STREQ(run.error.message, "no space left for the records");
}

TEST(ImportLimits, AProgramWithoutEndStopsAtTheBlockLimitNamingItsLine) {
  gcode::ImportOptions options;
  options.maxBlocks = 100;
  // The condition is always true, so only the limit can end this loop. Each time round costs four
  // blocks, as the while line is counted again with the two moves and the endwhile: 1 + 25 times 4
  // = 101.
  const test_support::ImportRun run =
      Import("G0 X0 Y0 Z0\no1 while [1]\nG1 X1\nG1 X2\no1 endwhile\n", options);
  ASSERT_FALSE(run.ok);
  EXPECT_THAT(run.error.message, ::testing::HasSubstr("more than 100 blocks"));
  // The error gives the line in the text, not the block count, which runs far past the five lines
  // of this program.
  EXPECT_EQ(run.error.line, 5);  // block 101: the endwhile of the 25th time round
  // 1 + 1 + 33 times 3 + 1 blocks: the limit is the last one allowed.
  const char* repeat = "G0 X0 Y0 Z0\no1 repeat [33]\nG1 X1\nG1 X2\no1 endrepeat\nM2\n";
  // The repeat line is counted once, unlike the while line above, so a round costs three blocks.
  // The total of 102 equals the limit and passes; with 101 the closing M2 is one block too many.
  options.maxBlocks = 102;
  EXPECT_TRUE(Import(repeat, options).ok);
  options.maxBlocks = 101;
  EXPECT_FALSE(Import(repeat, options).ok);
}

// Plain lines (no parameters, no O words) are counted as any block: the limit and Ctrl-C stop a
// long program of them at the same block.
std::string PlainLines(int moves) {
  // The text has as many lines as moves asks for, this one included, and each line is one block.
  // Block n is therefore on line n, which the tests below rely on when they compare line numbers
  // with limits.
  std::string program = "G0 X0 Y0 Z0\n";
  // X runs through 1 to 6, then 0, and round again, so no move ends where it began.
  for (int i = 1; i < moves; ++i) program += "G1 X" + std::to_string(i % 7) + " F100\n";
  return program;
}

TEST(ImportLimits, PlainLinesCountTowardsTheBlockLimit) {
  gcode::ImportOptions options;
  options.maxBlocks = 5000;
  // The limit itself is still allowed: 5000 blocks pass under 5000, and the next program fails at
  // its one extra line, 5001.
  EXPECT_TRUE(Import(PlainLines(5000), options).ok);
  const test_support::ImportRun run = Import(PlainLines(5001), options);
  ASSERT_FALSE(run.ok);
  EXPECT_THAT(run.error.message, ::testing::HasSubstr("more than 5000 blocks"));
  EXPECT_EQ(run.error.line, 5001);
}

TEST(ImportLimits, AnInterruptionStopsARunOfPlainLinesAtTheNextCheck) {
  gcode::ImportOptions options;
  // Returns nonzero at every call, so the first time the import asks is also where it stops.
  options.interrupted = [] { return 1; };  // asked every 4096 blocks
  // One block short of the first check: the program ends before the callback is asked, so the
  // import succeeds.
  EXPECT_TRUE(Import(PlainLines(4095), options).ok);
  const test_support::ImportRun run = Import(PlainLines(9000), options);
  ASSERT_FALSE(run.ok);
  EXPECT_STREQ(run.error.message, "interrupted");
  EXPECT_EQ(run.error.line, 4096);
}

}  // namespace
}  // namespace usipost
