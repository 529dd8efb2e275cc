// Cutter radius compensation as the reference interpreter computes it: entry moves by a line and
// by an arc, convex corners (an arc about the corner), concave ones (the crossing of the offset
// paths, moves along Z held there), corners within the tangent tolerance, arcs inside and
// outside, rapids, the exit move, and diameters from D and from the tool data. Each program is
// also run through rs274 where it is installed (its tool table in inches, as it reads one
// without a machine configuration).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/reference_compare.h"

namespace usipost {
namespace {

using test_support::Import;
using test_support::ReferenceCase;

// Tool 1 is 1/4 inch, tool 2 0.2 inch across; the reference reads the same from kToolTable.
double ToolDiameter(void*, int tool) { return tool == 1 ? 6.35 : tool == 2 ? 5.08 : -1; }
constexpr const char* kToolTable = "T1 P1 D0.25\nT2 P2 D0.2\n";

gcode::ImportOptions WithTools() {
  gcode::ImportOptions options;
  options.toolDiameterMm = ToolDiameter;
  return options;
}

class CompensatedPrograms : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(CompensatedPrograms, ImportToTheOffsetPath) {
  test_support::ExpectPinnedRecords(GetParam());
}

TEST_P(CompensatedPrograms, AgreeWithTheReference) {
  test_support::ExpectReferenceRecords(GetParam());
}

#define START "G21 G90 G17 F100\nG0 X0 Y0 Z0\n"

const ReferenceCase kCases[] = {
    // The program sets tool 1's radius (program units) and compensates by it; its lengths and
    // the axis words of G10 move nothing.
    {"ToolRadiusTheProgramSets",
     "G21 G90 G17 F100\nG0 X-5 Y-5 Z0\nG10 L1 P1 R3 Z5\nG41 D1\nG1 X0 Y0\nX10\nG40 X20 Y-5\nM2\n",
     {"rapid -5 -5 0", "line -2.1213 2.1213 0", "cw 0 3 0 @ 0 0 0", "line 10 3 0",
      "line 20 -5 0"}},
    {"LineRunningBackBeforeAnArcIsCut",
     "G21 G90 G17 F100\nG0 X-5 Y-5 Z0\nG41.1 D4\nG1 X0 Y0\nX10 Y0\nX10.3 Y1\nG3 X20 Y1 R5\n"
     "G40 G1 X25 Y-5\nM2\n",
     {"rapid -5 -5 0", "line -1.4142 1.4142 0", "cw 0 2 0 @ 0 0 0", "line 8.5119 2 0",
      "line 8.3843 1.5747 0", "cw 12.24 1.4862 0 @ 10.3 1 0", "ccw 18.06 1.4862 0 @ 15.15 2.2155 0",
      "line 25 -5 0"}},
    {"InsideASquareMeetsAtTheCorners",
     START "G41.1 D2\nG1 X10 Y0\nX10 Y10\nX0 Y10\nX0 Y0\nG40\nG1 X-5 Y-5\nM2\n",
     {"rapid 0 0 0", "line 9 1 0", "line 9 9 0", "line 1 9 0", "line 1 0 0", "line -5 -5 0"}},
    {"OutsideGoesRoundTheCorners",
     "G21 G90 G17 F100\nG0 X-5 Y-5 Z0\nG42.1 D2\nG1 X0 Y0\nX10 Y0\nX10 Y10\nG3 X0 Y10 R5\n"
     "G1 X0 Y0\nG40 G1 X-5 Y-5\nM2\n",
     {"rapid -5 -5 0", "line 0.4142 -1 0", "line 10 -1 0", "ccw 11 0 0 @ 10 0 0", "line 11 10 0",
      "ccw -1 10 0 @ 5 10 0", "line -1 0 0", "line -5 -5 0"}},
    {"EntryIntoAClockwiseArc",
     "G21 G90 G17 F100\nG0 X-5 Y0 Z0\nG41.1 D2\nG1 X0 Y0\nG2 X10 Y0 R5\nG1 X10 Y-5\n"
     "G40 G0 X20\nM2\n",
     {"rapid -5 0 0", "line -0.9161 1 0", "cw 11 0 0 @ 5 0 0", "line 11 -5 0", "rapid 20 -5 0"}},
    {"MovesAlongZWaitAtTheCorner",
     "G21 G90 G17 F100\nG0 X0 Y0 Z5\nG41.1 D2\nG1 X10 Y0\nZ-1\nZ-2\nX10 Y10\nG40 X20\nM2\n",
     {"rapid 0 0 5", "line 9 1 5", "line 9 1 -1", "line 9 1 -2", "line 9 10 -2", "line 20 10 -2"}},
    {"SmallTurnsAreTangentLargerOnesCorners",
     START "G41.1 D2\nG1 X10 Y0\nX20 Y0.5\nX30 Y-0.5\nX40 Y-0.3\nG40 X50\nM2\n",
     {"rapid 0 0 0", "line 10 1 0", "line 19.9501 1.4988 0", "cw 20.0995 1.495 0 @ 20 0.5 0",
      "line 30.0399 0.501 0", "line 39.98 0.6998 0", "line 50 -0.3 0"}},
    {"EntryByAnArc",
     "G21 G90 G17 F100\nG0 X0 Y-10 Z0\nG41.1 D2\nG3 X10 Y0 R10\nG1 Y10\nG40 X20\nM2\n",
     {"rapid 0 -10 0", "ccw 9 0 0 @ -1.0556 0 0", "line 9 10 0", "line 20 10 0"}},
    {"ArcAfterArcInsideAndOut",
     START "G42.1 D1\nG1 X10 Y0\nG3 X20 Y0 R5\nG2 X30 Y0 R5\nG1 X40\nG40 X50\nM2\n",
     {"rapid 0 0 0", "line 9.5228 -0.5 0", "ccw 20.5 0 0 @ 15 0 0", "cw 29.5 0 0 @ 25 0 0",
      "ccw 30 -0.5 0 @ 30 0 0", "line 40 -0.5 0", "line 50 0 0"}},
    {"RapidsAreOffsetToo",
     START "G41.1 D4\nG0 X10 Y0\nG1 Y10\nG0 X0\nG40 G0 X-10\nM2\n",
     {"rapid 0 0 0", "rapid 8 2 0", "line 8 8 0", "rapid 0 8 0", "rapid -10 10 0"}},
    {"DiameterOfTheToolDNames",
     START "G41 D1\nG1 X20 Y0\nY20\nG40 X0\nM2\n",
     {"rapid 0 0 0", "line 16.825 3.175 0", "line 16.825 20 0", "line 0 20 0"},
     WithTools(),
     kToolTable},
    {"DiameterOfTheToolCutting",
     START "T2 M6\nG42\nG1 X20 Y0\nY-20\nG40 X0\nM2\n",
     {"rapid 0 0 0", "line 17.46 -2.54 0", "line 17.46 -20 0", "line 0 -20 0"},
     WithTools(),
     kToolTable},
    {"TurningBackAfterAnArcTheToolRunsOutside",  // the crossing on the arc, not the nearer one
     "G21 G90 G17 F100\nG0 X-40 Y-40 Z0\nG41.1 D1\nG1 X-20 Y-20\nX23.605 Y-4.235\n"
     "G2 X6.081 Y20.973 R16.57\nG1 X-17.1 Y-15.943\nG40 G1 X-40 Y-40\nM2\n",
     {"rapid -40 -40 0", "line -20.3536 -19.6464 0", "cw -20.17 -19.5298 0 @ -20 -20 0",
      "line 19.6412 -5.1364 0", "cw 3.2941 15.5945 0 @ 19.9662 11.9305 0",
      "line -16.6766 -16.2089 0", "line -40 -40 0"}},
    {"TurningBackIntoAnArcTheToolRunsOutside",
     "G21 G90 G17 F100\nG0 X-40 Y-40 Z0\nG41.1 D1\nG1 X-20 Y-20\nG3 X19.578 Y-21.29 R26.763\n"
     "G2 X15.153 Y-22.089 R4.124\nG1 X23.529 Y-4.616\nG40 G1 X-40 Y-40\nM2\n",
     {"rapid -40 -40 0", "line -20.3536 -19.6464 0", "cw -19.6193 -19.6758 0 @ -20 -20 0",
      "ccw 17.0991 -22.8982 0 @ 0.3756 -2.648 0", "cw 14.9592 -22.5499 0 @ 16.7512 -18.2873 0",
      "cw 14.7021 -21.8729 0 @ 15.153 -22.089 0", "line 23.0781 -4.3999 0", "line -40 -40 0"}},
    {"SafetyBlockEndsTheCompensation",
     START "G41.1 D2\nG1 X10 Y0\nG40 G17 G90 G80\nG1 X20 Y0\nM2\n",
     {"rapid 0 0 0", "line 10 1 0", "line 20 0 0"}},
    {"InchesCompensateInProgramUnits",
     "G20 G90 G17 F10\nG0 X0 Y0 Z0\nG41.1 D0.1\nG1 X1 Y0\nY1\nG40 X0\nM2\n",
     {"rapid 0 0 0", "line 24.13 1.27 0", "line 24.13 25.4 0", "line 0 25.4 0"}},
};

#undef START

INSTANTIATE_TEST_SUITE_P(, CompensatedPrograms, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A block that ends the compensation may change the tool beside its G40 (the reference would
// change the tool first and refuse).
TEST(CompensationEnd, LetsTheToolChangeInItsBlock) {
  const test_support::ImportRun run =
      Import("G21 G90 G17\nG0 X0 Y0 Z0\nG41.1 D2\nG1 X10 Y0\nG40 G49 G80 T2 M6\nG1 X20\n");
  ASSERT_TRUE(run.ok) << run.error.line << ": " << run.error.message;
  EXPECT_EQ(test_support::AllRecords(run.job),
            (std::vector<std::string>{"rapid 0 0 0", "line 10 1 0", "line 20 0 0"}));
  EXPECT_EQ(run.job.layers[0].toolpaths.size(), 2u);
}

// Programs both the import and the reference refuse, and where.
struct RefusedCase {
  const char* name;
  const char* program;
  long long line;
  const char* message;
};

class RefusedCompensation : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCompensation, StopAtTheBlock) {
  const RefusedCase& c = GetParam();
  const test_support::ImportRun run = Import(c.program, WithTools());
  ASSERT_FALSE(run.ok);
  EXPECT_EQ(run.error.line, c.line);
  EXPECT_THAT(run.error.message, ::testing::HasSubstr(c.message));
  if (test_support::ReferenceInstalled()) {
    EXPECT_FALSE(test_support::RunReference(c.program, kToolTable).ran);
  }
}

#define START "G21 G90 G17 F100\nG0 X0 Y0 Z0\n"

const RefusedCase kRefused[] = {
    // The short edge's offset starts at the concave corner's crossing, past its own end: the line
    // after it is refused, as the reference refuses it (an arc after it is cut, below).
    {"LineRunningBackFromAConcaveCorner",
     "G21 G90 G17 F100\nG0 X-5 Y-5 Z0\nG41.1 D4\nG1 X0 Y0\nX10 Y0\nX10.3 Y1\nX20 Y1\n"
     "G40 G1 X25 Y-5\nM2\n",
     7, "concave corner"},
    {"ConcaveCornerTheToolCannotReach",
     START "G41.1 D2\nG1 X10 Y0\nX10 Y0.5\nX0 Y0.5\nG40 X-10\nM2\n", 6, "concave corner"},
    {"ArcInsideSmallerThanTheTool", START "G41.1 D2\nG1 X10 Y0\nG3 X10 Y1 R0.5\nG40 G1 X0\nM2\n", 5,
     "smaller than the tool radius"},
    {"EntryShorterThanTheRadius", START "G41.1 D4\nG1 X1.5\nX10\nM2\n", 4, "entry move"},
    {"ArcLeavingTheOffsetPath", START "G41.1 D2\nG1 X10\nG40 G2 X20 Y10 R10\nM2\n", 5,
     "must be straight"},
    {"StartedTwice", START "G41.1 D2\nG1 X10\nG42.1 D2\nM2\n", 5, "already on"},
    {"CycleUnderCompensation", START "G41.1 D2\nG1 X10\nG81 X5 Z-1 R1\nM2\n", 5,
     "drilling cycles cannot run"},
    {"PlaneChangeUnderCompensation", START "G41.1 D2\nG1 X10\nG18\nM2\n", 5,
     "G18 cannot stand while cutter compensation is on"},
    {"ToolWithoutADiameter", START "G41 D7\nG1 X10\nM2\n", 3, "diameter of tool T7"},
};

#undef START

INSTANTIATE_TEST_SUITE_P(, RefusedCompensation, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace usipost
