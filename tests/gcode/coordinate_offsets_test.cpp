// Offsets a program sets (G10 L2, G10 L20, G54..G59.3, G92 and its cancels, G52, G53 with a
// machine origin) and the machine positions they give, pinned as LinuxCNC's interpreter computes
// them; where rs274 is installed each program is also run through it and must agree.
#include "gcode/coordinate_offsets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/reference_compare.h"

namespace usipost {
namespace {

using test_support::ReferenceCase;

class OffsetPrograms : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(OffsetPrograms, ImportToTheMachinePositions) {
  test_support::ExpectPinnedRecords(GetParam());
}

TEST_P(OffsetPrograms, AgreeWithTheReference) { test_support::ExpectReferenceRecords(GetParam()); }

gcode::ImportOptions MachineOriginAtZero() {
  gcode::ImportOptions options;
  options.machineOriginGiven = true;
  return options;
}

#define START "G21 G90 G17 F100\nG0 X1 Y1 Z5\n"

const ReferenceCase kCases[] = {
    {"WorkOffsetOfTheSystemInForce",
     START "G10 L2 P1 X10 Y5\nG1 X0 Y0\nG10 L2 P0 Z-2\nX2\nM2\n",
     {"rapid 1 1 5", "line 10 5 5", "line 12 5 5"}},  // Z keeps its place
    {"SwitchingSystems",
     START "G10 L2 P2 X100\nG10 L2 P9 Y-50 Z1\nG55 G1 X0 Y0\nG59.3 X1\nG54 X2\nM2\n",
     {"rapid 1 1 5", "line 100 0 5", "line 1 0 5", "line 2 0 5"}},
    {"OriginFromThePosition",  // L20: the tool reads X0 Y0 where it stands
     START "G10 L20 P1 X0 Y0\nG1 X5\nG10 L20 P2 X10\nG55 X0\nM2\n",
     {"rapid 1 1 5", "line 6 1 5", "line -4 1 5"}},
    {"RotatedSystemTurnsLinesAndArcs",
     START "G10 L2 P1 X10 Y5 R90\nG0 X0 Y0\nG1 X10\nG3 X0 Y10 R10\nM2\n",
     {"rapid 1 1 5", "rapid 10 5 5", "line 10 15 5", "ccw 0 5 5 @ 10 5 5"}},
    {"RotationByThirtyDegrees",
     START "G10 L2 P1 R30\nG1 X10 Y0\nM2\n",
     {"rapid 1 1 5", "line 8.6603 5 5"}},
    {"OffsetAfterMotionAndItsCancels",
     START "G92 X0 Y0\nG1 X2\nG92.2\nX2\nG92.3\nX3\nG92.1\nX4\nM2\n",
     {"rapid 1 1 5", "line 3 1 5", "line 2 1 5", "line 4 1 5", "line 4 1 5"}},
    {"OffsetInARotatedSystem",
     START "G10 L2 P1 X10 R90\nG92 X0 Y0\nG1 X1\nM2\n",
     {"rapid 1 1 5", "line 1 2 5"}},
    {"LocalOffsetIsGivenNotMeasured",
     START "G52 X10\nG1 X0\nG52 Y5\nY0\nG52 X0 Y0\nX0\nM2\n",
     {"rapid 1 1 5", "line 10 1 5", "line 10 5 5", "line 0 5 5"}},
    {"OffsetsInInches",
     "G20 G90 F4\nG0 X0 Y0 Z0\nG10 L2 P1 X1\nG1 X1\nG21 G92 X0\nG1 X10\nM2\n",
     {"rapid 0 0 0", "line 50.8 0 0", "line 60.8 0 0"}},
    {"MachineCoordinatesWithOffsets",
     START "G10 L2 P1 X10 Y10\nG0 X0 Y0\nG53 G0 Z0\nG53 G1 X1 Y2\nG1 X0\nM2\n",
     {"rapid 1 1 5", "rapid 10 10 5", "rapid 10 10 0", "line 1 2 0", "line 10 2 0"},
     MachineOriginAtZero()},
    {"ReferenceReturnsThroughTheirIntermediatePoints",
     START "G10 L2 P1 X10\nG28 Z8\nG91 G28 X1\nG90 G28\nG0 X1 Y1 Z1\nG30 Y2\nM2\n",
     {"rapid 1 1 5", "rapid 1 1 8", "rapid 1 1 0", "rapid 2 1 0", "rapid 0 1 0", "rapid 0 1 0",
      "rapid 0 0 0", "rapid 11 1 1", "rapid 11 2 1", "rapid 11 0 1"},
     MachineOriginAtZero()},
    // G28.1 and G30.1 store where the tool stands: G28 and G30 go there, without
    // --machine-origin too, the named axes only when some are named.
    {"StoredReferencePositions",
     "G21 G90 G17 F100\nG0 X5 Y5 Z5\nG28.1\nG0 X20 Y0 Z1\nG28\nG0 X1 Y2 Z3\nG91 G28 Z1\n"
     "G90 G0 X7 Y7 Z7\nG30.1\nG0 X0\nG30 X3\nM2\n",
     {"rapid 5 5 5", "rapid 20 0 1", "rapid 20 0 1", "rapid 5 5 5", "rapid 1 2 3", "rapid 1 2 4",
      "rapid 1 2 5", "rapid 7 7 7", "rapid 0 7 7", "rapid 3 7 7", "rapid 7 7 7"}},
};

#undef START

INSTANTIATE_TEST_SUITE_P(, OffsetPrograms, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A program reads the offsets it set, and what it writes into a system's parameters takes
// effect when it selects that system (millimetres: a metric machine's parameters).
TEST(OffsetParameters, AreReadAndWrittenByThePrograms) {
  const test_support::ImportRun run = test_support::Import(
      "G21 G90 G17\nG0 X0 Y0 Z0\nG10 L2 P1 X3 R10\nG59.1 G41.1 D2\n"
      "G1 X[#5221 + #5230 + #<_coord_system> / 100 + #<_ccomp> / 1000] Y0\nG40 G1 X0\n"
      "#5242=7\nG55 G1 X[#5220] Y0\nG92 X1\nG92.2\n#5211=4\nG92.3\nG1 X0\nM2\n");
  ASSERT_TRUE(run.ok) << run.error.line << ": " << run.error.message;
  // X: 3 + 10 + 5.91 + 0.41 = 19.32 in G59.1, the tool a radius to its left; then G55 with its
  // Y origin 7 from #5242, at X #5220 as the line read it (7, G59.1's number); G92 X1 there,
  // suspended, and restored as #5211 = 4 says: X0 lies at X 4.
  EXPECT_THAT(test_support::AllRecords(run.job),
              ::testing::ElementsAre("rapid 0 0 0", "line 19.32 1 0", "line 0 0 0",
                                     "line 7 7 0", "line 4 7 0"));
}

TEST(OffsetParameters, HoldTheSystemsAndTheOffset) {
  gcode::CoordinateOffsets offsets;
  offsets.systems[1].origin[2] = -3;
  offsets.systems[8].rotationDeg = 45;
  offsets.savedOffset[1] = 2;
  offsets.axisOffsetOn = true;
  offsets.active = 1;
  const struct {
    int number;
    double value;
  } kParameters[] = {{5210, 1}, {5212, 2}, {5220, 2}, {5243, -3}, {5390, 45}, {5221, 0}};
  for (const auto& p : kParameters) {
    double value = -99;
    ASSERT_TRUE(gcode::OffsetParameter(offsets, p.number, &value)) << p.number;
    EXPECT_EQ(value, p.value) << p.number;
  }
  double value;
  EXPECT_FALSE(gcode::OffsetParameter(offsets, 5231, &value));  // between two systems
  EXPECT_FALSE(gcode::OffsetParameter(offsets, 5401, &value));
}

}  // namespace
}  // namespace usipost
