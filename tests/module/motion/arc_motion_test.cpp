// Arc moves: the geometry of an arc, its segmentation by chord tolerance, and the choice between
// an arc record, a chain of feed segments and one straight move.
#include <gtest/gtest.h>

#include <cmath>

#include "module/motion/arc_motion.h"
#include "module/motion/linear_motion.h"
#include "support/motion_context.h"

namespace usipost {
namespace {

using usipost::testing::MachineRec;
using usipost::testing::MoveTest;
using usipost::testing::NewZeroContext;
using usipost::testing::PlaceAt;
using usipost::testing::Record;
using usipost::testing::SetGrid;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double kPi = 3.141592653589793;

// --- ArcGeometry ---

TEST(ArcGeometry, SweepFollowsTheArcTypeAndStaysWithinOneTurn) {
  struct Row {
    const char* name;
    double start[3], end[3];
    int type;
    double radius, startRadius, sweep, startAngle, endAngle;
  };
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
    EXPECT_NEAR(shape.length, std::fabs(r.sweep) * r.radius, 1e-15);
  }
}

TEST(ArcGeometry, EndOnTheStartIsNoSweep) {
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
    int count = -1;
    const double step = SegmentCount(r.radius, r.sweep, r.AVM, r.AVMA, r.AF, &count);
    EXPECT_EQ(count, r.count);
    EXPECT_NEAR(step, r.step, 1e-5);
  }
}

// --- MoveArc ---

// Arc settings as a profile would leave them, on a grid of one micrometre per increment
// (host units of 1 mm scaled by 1000, 1000 increments per machine unit).
class ArcTest : public MoveTest {
 protected:
  void SetUp() override {
    MoveTest::SetUp();
    SetGrid(*ctx, 1000, 1000);
    ctx->settings.RayMin = 0.0001;
    ctx->settings.RayMax = 10.0;
    ctx->settings.RcurvMin = 0.0005;
    ctx->settings.AsomMin = 0.007;
    ctx->settings.AngToMac = 57.29577951;
    ctx->settings.AngMacToIncr = 1000;
    ctx->settings.AF = 2e-05;
    ctx->settings.AVM = 0.0001;
    ctx->settings.AVMA = 100.0;
    ctx->settings.WithMessage = 1;
  }

  int Arc(int type, double ex, double ey, double ez, double cx, double cy, double cz) {
    double end[3] = {ex, ey, ez}, centre[3] = {cx, cy, cz};
    return MoveArc(*ctx, end, centre, type);
  }
};

TEST_F(ArcTest, ArcRecordCarriesTheEndAndStoresTheCentreWords) {
  PlaceAt(*ctx, {0.02, 0.04, -0.001});
  ASSERT_EQ(Arc(2, 0.03, 0.03, -0.001, 0.02, 0.03, -0.001), 1);
  EXPECT_THAT(Records(), ElementsAre(MachineRec(30, 30, 30, -1)));
  const double centrePos[3] = {20, 30, -1}, centreRel[3] = {0, -10, 0};
  const int centreChanged[3] = {1, 1, 1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(ctx->modal.centrePos[i], centrePos[i]);
    EXPECT_DOUBLE_EQ(ctx->modal.centreRel[i], centreRel[i]);
    EXPECT_EQ(ctx->modal.centreChanged[i], centreChanged[i]);
  }
  EXPECT_DOUBLE_EQ(ArcAngleWord(ctx->settings, ctx->modal), -90.0);
  EXPECT_DOUBLE_EQ(ctx->modal.machineDelta[0], 10);
  EXPECT_DOUBLE_EQ(ctx->modal.machineDelta[1], -10);
  EXPECT_NEAR(ctx->tool.feedLength, 0.01 * kPi / 2, 1e-15);
  EXPECT_DOUBLE_EQ(ctx->modal.lastHostPoint[0], 0.03);
  EXPECT_DOUBLE_EQ(ctx->modal.lastHostPoint[1], 0.03);

  // Back counter-clockwise around the same centre: record 40, the centre words unchanged.
  ASSERT_EQ(Arc(3, 0.02, 0.04, -0.001, 0.02, 0.03, -0.001), 1);
  EXPECT_EQ(Records().back(), MachineRec(40, 20, 40, -1));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ctx->modal.centreChanged[i], 0);
  EXPECT_DOUBLE_EQ(ctx->modal.centreRel[0], -10);
  EXPECT_DOUBLE_EQ(ArcAngleWord(ctx->settings, ctx->modal), 90.0);
  EXPECT_THAT(host.messages, IsEmpty());
}

// A quarter circle of radius 0.01 with AF 2e-05: 12 points on the circle, then the end point.
TEST_F(ArcTest, SegmentsWithVtaOnLieOnTheCircle) {
  ctx->settings.VTA = 1;
  PlaceAt(*ctx, {0, 0.01, 0});
  ASSERT_EQ(Arc(2, 0.01, 0, 0, 0, 0, 0), 1);
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 13u);
  const double step = -kPi / 2 / 13;
  for (int k = 1; k <= 12; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(records[k - 1].code, 20);
    EXPECT_NEAR(records[k - 1].x, 10 * std::cos(kPi / 2 + k * step), 0.0006);
    EXPECT_NEAR(records[k - 1].y, 10 * std::sin(kPi / 2 + k * step), 0.0006);
  }
  EXPECT_EQ(records.back(), MachineRec(20, 10, 0, 0));
  SettleFeedLength(ctx->tool);  // the last segment's length
  EXPECT_NEAR(ctx->tool.feedLength, 13 * 2 * 0.01 * std::sin(kPi / 4 / 13), 2e-6);
  EXPECT_DOUBLE_EQ(ctx->modal.lastHostPoint[0], 0.01);
}

// With no chord tolerance and no shortest segment, a half circle of radius 0.005 takes no more
// segments than its 15708 increments of length, never the million any arc may take.
TEST_F(ArcTest, SegmentsNeverFinerThanTheGrid) {
  ctx->settings.VTA = 1;
  ctx->settings.AF = 0;
  ctx->settings.AVM = 0;
  PlaceAt(*ctx, {0, 0, 0});
  ASSERT_EQ(Arc(3, 0.01, 0, 0, 0.005, 0, 0), 1);
  EXPECT_LE(Records().size(), 15708u);
  EXPECT_GT(Records().size(), 10000u) << "every increment of the arc is still reached";
  EXPECT_EQ(Records().back(), MachineRec(20, 10, 0, 0));
}

// The segment points follow the end radius; the whole Z change falls on the first segment.
TEST_F(ArcTest, SegmentsOfASpiralFollowTheEndRadiusAtTheEndZ) {
  ctx->settings.VTA = 1;
  PlaceAt(*ctx, {0, 0.02, 0});
  ASSERT_EQ(Arc(2, 0.01, 0, -0.002, 0, 0, -0.002), 1);
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 13u);
  for (const Record& r : records) {
    EXPECT_NEAR(std::hypot(r.x, r.y), 10, 0.001);
    EXPECT_EQ(r.z, -2.0f);
  }
}

// Radius 0.5 on a grid of 1/1024: every value below is exact, so each bound is met exactly.
TEST_F(ArcTest, ArcConditionsAtTheirBounds) {
  struct Row {
    const char* name;
    double RayMin, RayMax, RcurvMin, AsomMin;
    int VTA;
    int firstCode;  // 30 an arc record, 20 segments
  };
  const double quarter = kPi / 2, length = quarter * 0.5;
  const Row rows[] = {
      {"inside every bound", 0.4999, 0.5001, 0.1, 0.1, 0, 30},
      {"radius equal to RayMin", 0.5, 0.5001, 0.1, 0.1, 0, 20},
      {"radius equal to RayMax", 0.4999, 0.5, 0.1, 0.1, 0, 20},
      {"length equal to RcurvMin", 0.4999, 0.5001, length, 0.1, 0, 20},
      {"sweep equal to AsomMin", 0.4999, 0.5001, 0.1, quarter, 0, 30},
      {"sweep just below AsomMin", 0.4999, 0.5001, 0.1, std::nextafter(quarter, 4.0), 0, 20},
      {"VTA", 0.4999, 0.5001, 0.1, 0.1, 1, 20},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    host.files[0].bytes.clear();
    SetGrid(*ctx, 1, 1024);
    PlaceAt(*ctx, {0, 0.5, 0});
    ctx->settings.RayMin = r.RayMin;
    ctx->settings.RayMax = r.RayMax;
    ctx->settings.RcurvMin = r.RcurvMin;
    ctx->settings.AsomMin = r.AsomMin;
    ctx->settings.VTA = r.VTA;
    ctx->settings.AF = 0.001;
    ASSERT_EQ(Arc(2, 0.5, 0, 0, 0, 0, 0), 1);
    const std::vector<Record> records = Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().code, r.firstCode);
    EXPECT_EQ(records.back(), MachineRec(r.firstCode, 0.5, 0, 0));
  }
}

// Beyond 4.7 radians the arc becomes one straight feed move with a message, before VTA or any
// other condition is looked at; the straight move starts from the arc's start position.
TEST_F(ArcTest, SweepBeyondTheLimitIsOneStraightMoveWithTheAlphaMessage) {
  struct Row {
    const char* name;
    int type, VTA;
    double start[3], end[3];
    const char* message;
  };
  const Row rows[] = {
      {"counter-clockwise three quarters", 3, 0, {0, 0.01, 0}, {0.01, 0, 0},
       " Alpha  [270.000000\xB0] > [269.290164\xB0] "},
      {"the same with VTA", 3, 1, {0, 0.01, 0}, {0.01, 0, 0},
       " Alpha  [270.000000\xB0] > [269.290164\xB0] "},
      {"clockwise full turn to another radius", 2, 0, {0.01, 0, 0}, {0.02, 0, 0},
       " Alpha  [-360.000000\xB0] > [269.290164\xB0] "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    host.files[0].bytes.clear();
    host.messages.clear();
    ctx->settings.VTA = r.VTA;
    PlaceAt(*ctx, {r.start[0], r.start[1], r.start[2]});
    const double startX = ctx->modal.machinePos[0], startY = ctx->modal.machinePos[1];
    ASSERT_EQ(Arc(r.type, r.end[0], r.end[1], r.end[2], 0, 0, 0), 1);
    EXPECT_THAT(Records(), ElementsAre(MachineRec(20, r.end[0] * 1000, r.end[1] * 1000, 0)));
    EXPECT_THAT(host.messages, ElementsAre(r.message));
    EXPECT_DOUBLE_EQ(ctx->modal.machineDelta[0], r.end[0] * 1000 - startX);
    EXPECT_DOUBLE_EQ(ctx->modal.machineDelta[1], r.end[1] * 1000 - startY);
  }
}

// A centre that is not a number gives no sweep to test: the same straight move.
TEST_F(ArcTest, SweepThatIsNotANumberIsOneStraightMove) {
  PlaceAt(*ctx, {0, 0.01, 0});
  ASSERT_EQ(Arc(2, 0.01, 0, 0, std::nan(""), 0, 0), 1);
  EXPECT_THAT(Records(), ElementsAre(MachineRec(20, 10, 0, 0)));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_THAT(host.messages[0], ::testing::StartsWith(" Alpha  ["));
}

TEST_F(ArcTest, AlphaMessageIsQuietWithoutWithMessage) {
  ctx->settings.WithMessage = 0;
  PlaceAt(*ctx, {0, 0.01, 0});
  ASSERT_EQ(Arc(3, 0.01, 0, 0, 0, 0, 0), 1);
  EXPECT_THAT(host.messages, IsEmpty());
  EXPECT_EQ(Records().size(), 1u);
}

// Counter-clockwise from one angle to the same angle sweeps nothing: one straight move.
TEST_F(ArcTest, CounterClockwiseFullTurnToAnotherRadiusIsOneStraightMove) {
  PlaceAt(*ctx, {0.01, 0, 0});
  ASSERT_EQ(Arc(3, 0.02, 0, 0, 0, 0, 0), 1);
  EXPECT_THAT(Records(), ElementsAre(MachineRec(20, 20, 0, 0)));
  EXPECT_THAT(host.messages, IsEmpty());
  EXPECT_DOUBLE_EQ(ctx->modal.machineDelta[0], 10);
}

TEST_F(ArcTest, EndOnTheStartInXYWritesNothing) {
  PlaceAt(*ctx, {0.01, 0, 0});
  ASSERT_EQ(Arc(2, 0.0100003, 0.0000004, -0.001, 0.005, 0, 0), 1);
  EXPECT_THAT(Records(), IsEmpty());
  EXPECT_DOUBLE_EQ(ctx->modal.machinePos[2], -1);  // Z and the centre words still follow
  EXPECT_DOUBLE_EQ(ctx->modal.centrePos[0], 5);
  EXPECT_DOUBLE_EQ(ctx->modal.lastHostPoint[0], 0.01);
  EXPECT_DOUBLE_EQ(ctx->modal.lastHostPoint[2], -0.001);
  EXPECT_EQ(ctx->tool.feedLength, 0.0);
}

// With AEA the end is moved onto the start circle at the sweep quantized to whole degrees.
TEST_F(ArcTest, AeaPutsTheEndOnTheStartCircleAtTheQuantizedSweep) {
  ctx->settings.AEA = 1;
  ctx->settings.AngMacToIncr = 1;
  PlaceAt(*ctx, {0.01, 0, 0});
  const double a = 45.4 / 57.29577951308232;
  ASSERT_EQ(Arc(3, 0.0101 * std::cos(a), 0.0101 * std::sin(a), 0, 0, 0, 0), 1);
  EXPECT_DOUBLE_EQ(ArcAngleWord(ctx->settings, ctx->modal), 45.0);
  EXPECT_THAT(Records(), ElementsAre(MachineRec(40, 7.071, 7.071, 0)));
  EXPECT_DOUBLE_EQ(ctx->modal.machineDelta[0], 7.071 - 10);
  EXPECT_DOUBLE_EQ(ctx->modal.machineDelta[1], 7.071);
  EXPECT_DOUBLE_EQ(ctx->modal.lastHostPoint[0], 0.007071);
  EXPECT_DOUBLE_EQ(ctx->modal.lastHostPoint[1], 0.007071);
}

TEST_F(ArcTest, FailedRecordFailsTheArc) {
  PlaceAt(*ctx, {0.02, 0.04, 0});
  host.faults.writeFileOut = 1;
  EXPECT_EQ(Arc(2, 0.03, 0.03, 0, 0.02, 0.03, 0), 0);
  EXPECT_DOUBLE_EQ(ctx->modal.lastHostPoint[0], 0.02);

  ctx->settings.VTA = 1;  // segments stop at the first failed move
  PlaceAt(*ctx, {0.02, 0.04, 0});
  host.faults.writeFileOut = 3;
  EXPECT_EQ(Arc(2, 0.03, 0.03, 0, 0.02, 0.03, 0), 0);
  EXPECT_EQ(Records().size(), 1u);
}

}  // namespace
}  // namespace usipost
