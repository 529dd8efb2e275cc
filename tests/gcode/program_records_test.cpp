// Small programs and the path records they import to: units, distances, modal motion, rapids
// before every axis is known, both arc forms with both signs of R, full circles, helical and
// XZ arcs made into lines, drilling cycles and the dialect words that are skipped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gcode_import_run.h"

namespace usipost {
namespace {

using test_support::AllRecords;
using test_support::Import;
using ::testing::ElementsAreArray;

struct ProgramCase {
  const char* name;
  // Rows without G20 or G21, or without G90 or G91, rely on millimetres and absolute distances
  // being in force from the start: G0 X1 Y1 Z1 alone gives rapid 1 1 1.
  const char* program;
  // Each text gives the record's type and end point and, for an arc, the centre after the @.
  // Values are rounded to four decimals, so 10 + 10 cos 45° reads 17.0711.
  std::vector<std::string> records;  // millimetres
  // Sets how many lines replace an arc that is written as lines. A chord over the angle a strays r
  // (1 - cos(a/2)) from its circle, so with 1 mm on radius 5 a step may span 1.287 rad and the
  // half circle of YZArcBecomesLines takes 3 lines. The default of 0.01 mm on the radius of 10 in
  // HelicalArcBecomesLines would take 36 instead of 4, which is why those rows set a coarse value.
  double toleranceMm = 0.01;
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

class ProgramRecords : public ::testing::TestWithParam<ProgramCase> {};

// A rapid gives no record until all three axes are known: in RapidWaitsForEveryAxis G0 Z5 is only
// remembered, and X1 Y2 then gives rapid 1 2 5. The same happens after a move to a machine
// position: G28 Z0 makes Z unknown again, so G0 X10 Y10 leaves nothing until G0 Z5 gives rapid 10
// 10 5.
TEST_P(ProgramRecords, ImportsToTheseRecords) {
  const ProgramCase& c = GetParam();
  gcode::ImportOptions options;
  options.toleranceMm = c.toleranceMm;
  const test_support::ImportRun run = Import(c.program, options);
  ASSERT_TRUE(run.ok) << "line " << run.error.line << ", column " << run.error.column << ": "
                      << run.error.message;
  // Compares in order and by number of records, and names the element that differs, which helps
  // with the long drilling rows.
  EXPECT_THAT(AllRecords(run.job), ElementsAreArray(c.records));
}

// The peck row starts each peck at the R plane, Z1, and goes 2.5 deeper: to -1.5, then -4, then
// -5, because -6.5 would pass the bottom. After each retract the rapid stops 0.254 mm above the
// depth already cut, at -1.246 and -3.746. In the incremental boring row R-8 counts from Z10 and
// gives 2, Z-5 counts from that plane and gives -3, and L2 repeats the X10 step, so the holes are
// at X10 and X20. Arcs above 180 degrees are split into equal pieces, while a half circle stays
// whole.
const ProgramCase kCases[] = {
    {"MillimetresAndModalFeed",
     "G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F100\nX10\n",
     {"rapid 0 0 5", "line 0 0 -1", "line 10 0 -1"}},
    {"Inches",
     "G20\nG0 X1 Y2 Z0.5\nG1 X1.5\nG21 X10\n",
     {"rapid 25.4 50.8 12.7", "line 38.1 50.8 12.7", "line 10 50.8 12.7"}},
    {"IncrementalAndBack",
     "G0 X1 Y1 Z1\nG91 G1 X2 Y-1\nZ-3\nG90 X0\n",
     {"rapid 1 1 1", "line 3 0 1", "line 3 0 -2", "line 0 0 -2"}},
    {"RapidWaitsForEveryAxis", "G0 Z5\nG0 X1 Y2\nX3\n", {"rapid 1 2 5", "rapid 3 2 5"}},
    {"ClockwiseQuarterByCentre",
     "G0 X0 Y10 Z0\nG2 X10 Y0 I0 J-10\n",
     {"rapid 0 10 0", "cw 10 0 0 @ 0 0 0"}},
    {"CounterClockwiseQuarterByCentre",
     "G0 X10 Y0 Z-1\nG3 X0 Y10 I-10\n",
     {"rapid 10 0 -1", "ccw 0 10 -1 @ 0 0 -1"}},
    {"AbsoluteCentre",
     "G90.1\nG0 X10 Y0 Z0\nG3 X0 Y10 I0 J0\n",
     {"rapid 10 0 0", "ccw 0 10 0 @ 0 0 0"}},
    {"CentreInInches",
     "G20\nG0 X1 Y0 Z0\nG3 X0 Y1 I-1 J0\n",
     {"rapid 25.4 0 0", "ccw 0 25.4 0 @ 0 0 0"}},
    {"PositiveRadiusClockwiseIsTheShorterArc",
     "G0 X0 Y10 Z0\nG2 X10 Y0 R10\n",
     {"rapid 0 10 0", "cw 10 0 0 @ 0 0 0"}},
    {"NegativeRadiusClockwiseIsTheLongerArc",  // 270 degrees: two pieces of 135
     "G0 X0 Y10 Z0\nG2 X10 Y0 R-10\n",
     {"rapid 0 10 0", "cw 17.0711 17.0711 0 @ 10 10 0", "cw 10 0 0 @ 10 10 0"}},
    {"PositiveRadiusCounterClockwiseIsTheShorterArc",
     "G0 X10 Y0 Z0\nG3 X0 Y10 R10\n",
     {"rapid 10 0 0", "ccw 0 10 0 @ 0 0 0"}},
    {"NegativeRadiusCounterClockwiseIsTheLongerArc",
     "G0 X10 Y0 Z0\nG3 X0 Y10 R-10\n",
     {"rapid 10 0 0", "ccw 17.0711 17.0711 0 @ 10 10 0", "ccw 0 10 0 @ 10 10 0"}},
    {"HalfCircleByRadiusIsOneArc",
     "G0 X-5 Y0 Z0\nG2 X5 Y0 R5\n",
     {"rapid -5 0 0", "cw 5 0 0 @ 0 0 0"}},
    {"FullCircleIsTwoHalves",
     "G0 X10 Y0 Z0\nG3 I-10\nG2 X10 Y0 I-10 J0\n",
     {"rapid 10 0 0", "ccw -10 0 0 @ 0 0 0", "ccw 10 0 0 @ 0 0 0", "cw -10 0 0 @ 0 0 0",
      "cw 10 0 0 @ 0 0 0"}},
    {"HelicalArcBecomesLines",  // 1 mm tolerance on radius 10: steps of 0.902 rad, 4 lines
     "G0 X10 Y0 Z0\nG3 X-10 Y0 Z-2 I-10 J0\n",
     {"rapid 10 0 0", "line 7.0711 7.0711 -0.5", "line 0 10 -1", "line -7.0711 7.0711 -1.5",
      "line -10 0 -2"},
     1.0},
    {"XZArcBecomesLines",  // clockwise seen from +Y: through Z -10
     "G18\nG0 X0 Y0 Z0\nG2 X20 Z0 I10 K0\n",
     {"rapid 0 0 0", "line 2.9289 0 -7.0711", "line 10 0 -10", "line 17.0711 0 -7.0711",
      "line 20 0 0"},
     1.0},
    {"YZArcBecomesLines",  // counter-clockwise seen from +X: below, through Z -5; 3 lines
     "G19\nG0 X0 Y-5 Z0\nG3 Y5 Z0 R5\n",
     {"rapid 0 -5 0", "line 0 -2.5 -4.3301", "line 0 2.5 -4.3301", "line 0 5 0"},
     1.0},
    {"DrillingRetractsToTheInitialLevel",
     "G0 X0 Y0 Z10\nG98 G81 X5 Y5 Z-3 R2 F100\nX15\nG80\nG0 Z20\n",
     {"rapid 0 0 10", "rapid 5 5 10", "rapid 5 5 2", "line 5 5 -3", "rapid 5 5 10", "rapid 15 5 10",
      "rapid 15 5 2", "line 15 5 -3", "rapid 15 5 10", "rapid 15 5 20"}},
    {"PeckDrillingToTheRPlane",
     "G0 X0 Y0 Z5\nG99 G83 X1 Y1 Z-5 R1 Q2.5\nG80\n",
     {"rapid 0 0 5", "rapid 1 1 5", "rapid 1 1 1", "line 1 1 -1.5", "rapid 1 1 1",
      "rapid 1 1 -1.246", "line 1 1 -4", "rapid 1 1 1", "rapid 1 1 -3.746", "line 1 1 -5",
      "rapid 1 1 1"}},
    {"IncrementalBoringWithRepeatsFeedsOut",
     "G0 X0 Y0 Z10\nG91 G98 G85 X10 R-8 Z-5 L2\n",
     {"rapid 0 0 10", "rapid 10 0 10", "rapid 10 0 2", "line 10 0 -3", "line 10 0 2",
      "rapid 10 0 10", "rapid 20 0 10", "rapid 20 0 2", "line 20 0 -3", "line 20 0 2",
      "rapid 20 0 10"}},
    {"DrillingFromBelowTheRPlaneRisesFirst",
     "G0 X0 Y0 Z0\nG99 G82 X4 Y0 Z-2 R1 P500\n",
     {"rapid 0 0 0", "rapid 0 0 1", "rapid 4 0 1", "line 4 0 -2", "rapid 4 0 1"}},
    {"MovesToMachinePlacesAreLeftOutAndForgetTheirAxes",
     "G0 X0 Y0 Z5\nG1 Z-1\nG91 G28 Z0\nG90 G0 X10 Y10\nG0 Z5\nG1 Z-1\nG53 G0 Z0\nG28\n"
     "G0 X1 Y2 Z3\n",
     {"rapid 0 0 5", "line 0 0 -1", "rapid 10 10 5", "line 10 10 -1", "rapid 1 2 3"}},
    {"DialectWordsAreSkipped",
     "%\nO1000 (BRACKET)\nN10 G21 G90 G17 G40 G49 G80 G94 G54\nN20 T1 M6\n"
     "N30 S12000 M3 M8\nN40 G43 H1 G0 X0 Y0 Z5 F500\nN50 G4 P1.5\nN60 G1 Z-1 ; plunge\n"
     "N70 G64 X2 (cut)\nN80 M5 M9\nM30\n%\nG1 X99\n",
     {"rapid 0 0 5", "line 0 0 -1", "line 2 0 -1"}},
    {"LowerCaseBlanksAndCarriageReturns",
     "g0x1y2z3\r\ng1 x 4 \t y-.5\r\n",
     {"rapid 1 2 3", "line 4 -0.5 3"}},
    {"ParametersSeeTheValuesFromBeforeTheirLine",
     "G0 X0 Y0 Z0\n#1=2 #2=#1\n#1=5 #3=#1\nG1 X#2 Y#3 Z-#<_x>\n",
     {"rapid 0 0 0", "line 0 2 0"}},
    {"SubroutineAfterTheMainProgramWithItsReturnValue",
     "G0 X0 Y0 Z0\no<side> call [3] [4]\nG1 X#<_value>\nM2\no<side> sub\n  G1 X#1 Y#2\n"
     "  o<side> return [#1 + #2]\no<side> endsub\n",
     {"rapid 0 0 0", "line 3 4 0", "line 7 4 0"}},
    {"LoopsAndConditions",
     "G0 X0 Y0 Z0\n#1=0\no1 while [#1 LT 3]\n  #1=[#1+1]\n  o2 if [#1 EQ 2]\n  o1 continue\n"
     "  o2 endif\n  G1 X#1\no1 endwhile\no3 repeat [2]\n  G1 Y[#<_y> + 1]\n  o3 break\n"
     "o3 endrepeat\no4 do\n  G1 Z[#<_z> - 1]\no4 while [#<_z> GT -2]\n",
     {"rapid 0 0 0", "line 1 0 0", "line 3 0 0", "line 3 1 0", "line 3 1 -1", "line 3 1 -2"}},
    {"SubprogramRepeatedByM98SharesNumberedLocals",
     "G0 X0 Y0 Z0\n#1=0\nM98 P100 L3\nG1 Y#1\nM30\nO100\n#1=[#1+1]\nG1 X#1\nM99\n",
     {"rapid 0 0 0", "line 1 0 0", "line 2 0 0", "line 3 0 0", "line 3 3 0"}},
};

// The rows run as Programs/ProgramRecords.ImportsToTheseRecords/Inches and so on, so a single
// program can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramRecords, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace usipost
