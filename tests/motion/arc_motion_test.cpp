// Arc moves: the geometry of an arc, its segmentation by chord tolerance, and the choice between
// an arc record, a chain of feed segments and one straight move.
#include <gtest/gtest.h>

#include <cmath>

#include "motion/arc_motion.h"
#include "support/motion_context.h"

namespace usipost {
namespace {

using test_support::NewZeroContext;
using test_support::SetGrid;

// Checks two calculations behind arc moves with tables of worked cases: ArcGeometry turns start,
// end, centre and direction into radius, angles, sweep and length, and SegmentCount divides a
// sweep into equal steps. Both take plain numbers and hand results back through pointers, so no
// context is needed. The sign of the sweep gives the direction and carries over into the step.
constexpr double kPi = 3.141592653589793;

// --- ArcGeometry ---

TEST(ArcGeometry, SweepFollowsTheArcTypeAndStaysWithinOneTurn) {
  struct Row {
    const char* name;
    double start[3], end[3];
    int type;
    double radius, startRadius, sweep, startAngle, endAngle;
  };
  // Type 2 turns clockwise with a negative sweep, type 3 counter-clockwise with a positive one.
  // From angle pi/2 to 0, type 3 must go the long way: -pi/2 + 2 pi = 3 pi/2. At equal angles but
  // different radii, type 2 makes a full turn and type 3 none.
  const Row rows[] = {
      {"clockwise quarter", {0, 0.01, 0}, {0.01, 0, 0}, 2, 0.01, 0.01, -kPi / 2, kPi / 2, 0},
      {"counter-clockwise three quarters", {0, 0.01, 0}, {0.01, 0, 0}, 3, 0.01, 0.01,
       3 * kPi / 2, kPi / 2, 0},
      {"counter-clockwise quarter", {0.01, 0, 0}, {0, 0.01, 0}, 3, 0.01, 0.01, kPi / 2, 0,
       kPi / 2},
      {"start below the centre", {0, -0.01, 0}, {0.01, 0, 0}, 3, 0.01, 0.01, kPi / 2,
       3 * kPi / 2, 0},
      {"same angle, other radius, clockwise", {0.01, 0, 0}, {0.02, 0, 0}, 2, 0.02, 0.01,
       -2 * kPi, 0, 0},
      {"same angle, other radius, counter-clockwise", {0.01, 0, 0}, {0.02, 0, 0}, 3, 0.02, 0.01,
       0, 0, 0},
      {"radii differ", {0, 0.02, 0}, {0.01, 0, 0}, 2, 0.01, 0.02, -kPi / 2, kPi / 2, 0},
  };
  const double centre[3] = {0, 0, 0};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ArcShape shape{};
    double startRadius = 0;
    EXPECT_EQ(ArcGeometry(r.start, r.end, centre, r.type, &shape, &startRadius), 0);
    EXPECT_NEAR(shape.radius, r.radius, 1e-15);
    EXPECT_NEAR(startRadius, r.startRadius, 1e-15);
    EXPECT_NEAR(shape.sweep, r.sweep, 1e-12);
    EXPECT_NEAR(shape.startAngle, r.startAngle, 1e-12);
    EXPECT_NEAR(shape.endAngle, r.endAngle, 1e-12);
    // The length is taken on the end radius, even where the start lies on another one.
    EXPECT_NEAR(shape.length, std::fabs(r.sweep) * r.radius, 1e-15);
  }
}

TEST(ArcGeometry, EndOnTheStartIsNoSweep) {
  // Only X and Y decide whether the points coincide; the Z difference of -1 does not count. The
  // return value 1 reports this case, and the radius is still computed.
  const double start[3] = {0.3, 0.4, 0}, end[3] = {0.3, 0.4, -1}, centre[3] = {0, 0, 0};
  ArcShape shape{};
  double startRadius = 0;
  EXPECT_EQ(ArcGeometry(start, end, centre, 2, &shape, &startRadius), 1);
  EXPECT_EQ(shape.sweep, 0.0);
  EXPECT_EQ(shape.length, 0.0);
  EXPECT_EQ(shape.endAngle, shape.startAngle);
  EXPECT_NEAR(shape.radius, 0.5, 1e-15);
}

// --- SegmentCount ---

TEST(SegmentCount, ChordWithinTheToleranceClampedToTheSegmentLengths) {
  struct Row {
    const char* name;
    double radius, sweep, AVM, AVMA, AF;
    int count;
    double step;
  };
  // In the first row a chord of 0.001264 spans about 0.1265 rad, so pi/2 needs 12.4 segments,
  // rounded up to 13. A shortest length of 0.005 widens the angle to 0.505 and gives 4. A shortest
  // length above the diameter gives count 0 with the whole sweep as step, and without any lower
  // bound the count stops at 1000000.
  const Row rows[] = {
      {"quarter circle (chord 0.001264)", 0.01, kPi / 2, 0.0001, 100, 2e-05, 13, 0.12083},
      {"clockwise quarter", 0.01, -kPi / 2, 0.0001, 100, 2e-05, 13, -kPi / 2 / 13},
      {"tolerance covers the radius", 4e-05, 1.0, 0.0001, 100, 2e-05, 1, 1.0},
      {"shortest segment", 0.01, kPi / 2, 0.005, 100, 2e-05, 4, kPi / 8},
      {"longest segment", 0.01, kPi / 2, 0.0001, 0.0005, 2e-05, 32, kPi / 64},
      {"segment longer than the diameter", 0.001, 1.0, 0.005, 100, 2e-05, 0, 1.0},
      {"no sweep", 0.01, 0.0, 0.0001, 100, 2e-05, 0, 0.0},
      {"no tolerance and no shortest segment", 0.01, 1.0, 0.0, 100, 0.0, 1000000, 1e-06},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Starts at -1 so that an expected count of 0 proves the function wrote it.
    int count = -1;
    const double step = SegmentCount(r.radius, r.sweep, r.AVM, r.AVMA, r.AF, &count);
    EXPECT_EQ(count, r.count);
    EXPECT_NEAR(step, r.step, 1e-5);
  }
}

}  // namespace
}  // namespace usipost
