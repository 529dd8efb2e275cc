// Splines (G5, G5.1) as feed moves: every end on the curve, every line within the tolerance of
// it, a cubic without I and J going on in the direction the one before ended in, the refusals
// the reference makes too, and the path around a spline against rs274 where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/gcode_import_run.h"
#include "support/reference_interpreter.h"

namespace usipost {
namespace {

using Point = std::array<double, 2>;

// Distance from q to the curve of the control points, through 20000 points of it.
double DistanceToBezier(const std::vector<Point>& control, Point q) {
  const int n = static_cast<int>(control.size()) - 1;
  double best = INFINITY;
  Point previous{};
  for (int k = 0; k <= 20000; ++k) {
    const double t = k / 20000.0;
    std::vector<Point> p = control;
    for (int level = n; level > 0; --level) {
      for (int i = 0; i < level; ++i) {
        for (int a = 0; a < 2; ++a) p[i][a] += (p[i + 1][a] - p[i][a]) * t;
      }
    }
    if (k > 0) {
      const std::array<double, 3> qa{q[0], q[1], 0}, s0{previous[0], previous[1], 0},
          s1{p[0][0], p[0][1], 0};
      best = std::min(best, test_support::SegmentDistance(qa, s0, s1));
    }
    previous = p[0];
  }
  return best;
}

struct SplineCase {
  const char* name;
  const char* program;  // the spline is the program's last move
  std::vector<Point> control;  // of that spline, in mm
  size_t before;               // records before it
  size_t lines;                // it is written as this many lines
};

class Splines : public ::testing::TestWithParam<SplineCase> {};

// The records of the last spline lie on the curve, and the middle of each within the tolerance.
TEST_P(Splines, FollowTheCurveWithinTheTolerance) {
  const SplineCase& c = GetParam();
  const test_support::ImportRun run = test_support::Import(c.program);
  ASSERT_TRUE(run.ok) << run.error.message;
  const auto& records = run.job.layers.at(0).toolpaths.at(0).records;
  ASSERT_EQ(records.size(), c.before + c.lines);
  Point previous = {c.control[0][0], c.control[0][1]};
  for (size_t i = records.size() - c.lines; i < records.size(); ++i) {
    const Point end = {records[i].end[0] * 1000, records[i].end[1] * 1000};
    EXPECT_EQ(records[i].type, gcode::kLineRecord);
    EXPECT_LT(DistanceToBezier(c.control, end), 1e-6) << "record " << i;
    const Point middle = {(previous[0] + end[0]) / 2, (previous[1] + end[1]) / 2};
    EXPECT_LE(DistanceToBezier(c.control, middle), 0.01 + 1e-6) << "record " << i;
    previous = end;
  }
  EXPECT_NEAR(previous[0], c.control.back()[0], 1e-9);
  EXPECT_NEAR(previous[1], c.control.back()[1], 1e-9);
}

const SplineCase kSplines[] = {
    // The parabola y = x * x; its sag with 20 lines is exactly the tolerance of 0.01 mm.
    {"QuadraticParabola", "G21 G17 G90 F100\nG0 X-2 Y4 Z0\nG5.1 X2 I2 J-8\nM2\n",
     {{-2, 4}, {0, -4}, {2, 4}}, 1, 20},
    {"QuadraticInInchesIncremental", "G20 G17 G91 F10\nG0 X0 Y0 Z0\nG5.1 X1 Y0 I0.5 J0.5\nM2\n",
     {{0, 0}, {12.7, 12.7}, {25.4, 0}}, 1, 26},
    // The second cubic of the curvy N takes I0 J3 from the first one's P0 Q-3.
    {"CubicGoesOnInTheDirectionItEnded",
     "G21 G17 G90 F100\nG0 X0 Y0 Z0\nG5 I0 J3 P0 Q-3 X1 Y1\nG5 P0 Q-3 X2 Y2\nM2\n",
     {{1, 1}, {1, 4}, {2, -1}, {2, 2}}, 26, 25},
    {"CubicModalWithItsOwnStart",
     "G21 G17 G90 F100\nG0 X0 Y0 Z-1\nG5 I0 J3 P0 Q-3 X1 Y1\nX5 Y0 I2 J0 P-1 Q1\nM2\n",
     {{1, 1}, {3, 1}, {4, 1}, {5, 0}}, 26, 9},
};

INSTANTIATE_TEST_SUITE_P(, Splines, ::testing::ValuesIn(kSplines),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedSpline {
  const char* name;
  const char* block;
  int column;
  const char* message;
};

class RefusedSplines : public ::testing::TestWithParam<RefusedSpline> {};

TEST_P(RefusedSplines, StopAtTheBlockWithAReason) {
  const RefusedSpline& c = GetParam();
  const std::string program = std::string("G21 G17 G90 F100\nG0 X0 Y0 Z0\n") + c.block + "\nM2\n";
  const test_support::ImportRun run = test_support::Import(program);
  ASSERT_FALSE(run.ok);
  EXPECT_EQ(run.error.line, 3 + std::count(c.block, c.block + std::strlen(c.block), '\n'));
  EXPECT_EQ(run.error.column, c.column);
  EXPECT_NE(std::string(run.error.message).find(c.message), std::string::npos) << run.error.message;
}

// The reference refuses each of these too.
const RefusedSpline kRefusedSplines[] = {
    {"OutsideXY", "G18 G5.1 X2 I1 J1", 10, "need the XY plane (G17)"},
    {"MovingZ", "G5.1 X2 Z1 I1 J1", 9, "cannot move Z"},
    {"CubicWithoutQ", "G5 X1 Y1 I0 J3 P0", 4, "needs both P and Q"},
    {"CubicWithIOnly", "G5 X1 Y1 I0 P0 Q1", 10, "both I and J, or neither"},
    {"QuadraticWithoutControlPoint", "G5.1 X2 Y1", 6, "needs I or J"},
    {"UnderCompensation", "G41.1 D1 G5.1 X-2 Y1 I1 J1", 15, "under cutter compensation"},
    {"KWord", "G5.1 X2 Y1 I1 J1 K1", 18, "no arc (G2, G3) is in force"},
    {"NurbsEndWithoutStart", "G5.3", 1, "G5.3 ends no NURBS block (G5.2)"},
    {"NurbsWithFewerPointsThanItsOrder", "G5.2 X1 Y1 P1 L4\nX2 Y1 P1\nG5.3", 1,
     "of order L 4 needs at least 4 control points, this one has 3"},
    {"NurbsPointWithoutY", "G5.2 X1 P1", 6, "needs both X and Y"},
    {"NurbsWeightNotAboveZero", "G5.2 X1 Y1 P0", 12, "must be above 0"},
    {"NurbsOutsideXY", "G18 G5.2 X1 Y1 P1", 5, "needs the XY plane (G17)"},
    {"NurbsMovingZ", "G5.2 X1 Y1 Z1 P1", 12, "cannot move Z"},
    {"NurbsOrderOne", "G5.2 X1 Y1 P1 L1", 15, "from 2 to 10"},
    {"NurbsNeverClosed", "G5.2 X1 Y1 P1", 1, "never closed by G5.3"},
    {"MotionInsideANurbsBlock", "G5.2 X1 Y1 P1\nG1 X3", 1, "must end with G5.3"},
};

INSTANTIATE_TEST_SUITE_P(, RefusedSplines, ::testing::ValuesIn(kRefusedSplines),
                         [](const auto& info) { return std::string(info.param.name); });

// A NURBS of order 3 with the middle weight 1/sqrt(2) is a quarter circle: every end on it, no
// chord further from it than the tolerance, and the end the last control point.
TEST(Nurbs, RationalQuadraticIsAQuarterCircle) {
  const test_support::ImportRun run = test_support::Import(
      "G21 G17 G90 F100\nG0 X10 Y0 Z-1\nG5.2 P1 L3\nX10 Y10 P0.70710678118654757\n"
      "X0 Y10 P1\nG5.3\nM2\n");
  ASSERT_TRUE(run.ok) << run.error.message;
  const auto& records = run.job.layers.at(0).toolpaths.at(0).records;
  ASSERT_GT(records.size(), 9u);
  double previous[2] = {10, 0};
  for (size_t i = 1; i < records.size(); ++i) {
    const double x = records[i].end[0] * 1000, y = records[i].end[1] * 1000;
    EXPECT_NEAR(std::hypot(x, y), 10, 1e-9) << "record " << i;
    EXPECT_NEAR(records[i].end[2] * 1000, -1, 1e-12);
    EXPECT_LE(10 - std::hypot((x + previous[0]) / 2, (y + previous[1]) / 2), 0.01);
    previous[0] = x;
    previous[1] = y;
  }
  EXPECT_NEAR(previous[0], 0, 1e-12);
  EXPECT_NEAR(previous[1], 10, 1e-12);
}

struct NurbsCase {
  const char* name;
  const char* program;
  std::vector<std::string> records;
};

class NurbsPrograms : public ::testing::TestWithParam<NurbsCase> {};

TEST_P(NurbsPrograms, CutTheseLines) {
  const test_support::ImportRun run = test_support::Import(GetParam().program);
  ASSERT_TRUE(run.ok) << run.error.message;
  EXPECT_EQ(test_support::AllRecords(run.job), GetParam().records);
}

const NurbsCase kNurbsPrograms[] = {
    // Order 2 is the control polygon, four pieces a knot span; the weight 3 of the corner's
    // follower draws the pieces of the second span towards it.
    {"OrderTwoIsThePolygon",
     "G21 G17 G90 F100\nG0 X0 Y0 Z0\nG5.2 X4 Y0 P1 L2\nX4 Y4 P3\nG5.3\nM2\n",
     {"rapid 0 0 0", "line 1 0 0", "line 2 0 0", "line 3 0 0", "line 4 0 0", "line 4 2 0",
      "line 4 3 0", "line 4 3.6 0", "line 4 4 0"}},
    // Under G91 each control point is measured from where the block started, as the reference
    // reads it (the tool does not move until G5.3); the block ends with no motion mode.
    {"IncrementalPointsFromTheBlocksStart",
     "G21 G17 G90 F100\nG0 X4 Y4 Z0\nG91 G5.2 X4 Y0 P1 L2\nX4 Y4 P1\nG5.3\nG1 X1\nM2\n",
     {"rapid 4 4 0", "line 5 4 0", "line 6 4 0", "line 7 4 0", "line 8 4 0", "line 8 5 0",
      "line 8 6 0", "line 8 7 0", "line 8 8 0", "line 9 8 0"}},
};

INSTANTIATE_TEST_SUITE_P(, NurbsPrograms, ::testing::ValuesIn(kNurbsPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// The reference prints no point of a spline: the moves before and after it must agree.
TEST(SplinesAgainstTheReference, ThePathAroundThemAgrees) {
  if (access(test_support::kReferenceInterpreter, X_OK) != 0) GTEST_SKIP() << "no rs274";
  const std::string file =
      (std::filesystem::temp_directory_path() / "usipost_spline_reference.ngc").string();
  std::ofstream(file) << "G21 G17 G90 F100\nG0 X0 Y0 Z1\nG1 Z0 X1\nG5.1 X10 I5 J5\n"
                         "G1 Y5\nG5 I0 J3 P0 Q-3 X12 Y8\nG2 X14 Y8 R1\nG5 P1 Q1 X20 Y0\n"
                         "G0 Z5\nG1 X0\nG5.2 P1 L3\nX0 Y1 P1\nX2 Y2 P1\nX2 Y0 P1\nX0 Y0 P2\n"
                         "G5.3\nG1 X-5\nM2\n";
  const test_support::ReadPath mine = test_support::ImportPath(file);
  const test_support::ReadPath reference = test_support::ReferencePath(file);
  ASSERT_TRUE(mine.ok) << mine.error;
  ASSERT_TRUE(reference.ok) << reference.error;
  // Z and X, Y, the arc's end, the feed to X0 at Z5 and the end of the feed after the NURBS
  EXPECT_EQ(mine.pieces.size(), 5u);
  EXPECT_EQ(test_support::FollowsPath(mine.pieces, reference.pieces, 0.011), "");
  EXPECT_EQ(test_support::FollowsPath(reference.pieces, mine.pieces, 0.011), "");
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace usipost
