// Quantization onto the increment grid (plain, wrapped on the cylinder, the modulo display of the
// rotary axis) and the feed and rapid moves with the records they write.
#include <gtest/gtest.h>

#include <cmath>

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

// --- QuantizeAxes, plain ---

TEST(QuantizeAxes, PlainSnapsEachAxisAndFlagsOnlyTheAxesThatMove) {
  auto ctx = NewZeroContext();
  SetGrid(*ctx, 1000, 100);
  ctx->modal.machinePos[1] = 5.0;  // Y already there
  ctx->modal.machinePos[2] = 1.0;
  double p[3] = {0.0123456, 0.005004, 0.0};
  EXPECT_EQ(QuantizeAxes(*ctx, p), 0b101);
  const double machine[3] = {12.35, 5.0, 0.0}, delta[3] = {12.35, 0.0, -1.0};
  const double back[3] = {0.01235, 0.005, 0.0};
  const int changed[3] = {1, 0, 1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(ctx->modal.machinePos[i], machine[i]);
    EXPECT_DOUBLE_EQ(ctx->modal.machineDelta[i], delta[i]);
    EXPECT_EQ(ctx->modal.axisChanged[i], changed[i]);
    EXPECT_DOUBLE_EQ(p[i], back[i]);
  }
}

// The point rounding multiplies by the precomputed scale: at this tie it differs from
// QuantizeValue, which multiplies by the two factors in turn.
TEST(QuantizeAxes, PlainRoundsTiesTowardsPlusInfinityWithTheScale) {
  auto ctx = NewZeroContext();
  SetGrid(*ctx, {1, 1000, 1}, {1, 100, 1});
  ctx->modal.machinePos[0] = 9;
  double p[3] = {-2.5, -1.5e-05, 2.5};
  EXPECT_EQ(QuantizeAxes(*ctx, p), 0b111);
  EXPECT_EQ(ctx->modal.machinePos[0], -2.0);
  EXPECT_DOUBLE_EQ(ctx->modal.machinePos[1], -0.01);
  EXPECT_EQ(ctx->modal.machinePos[2], 3.0);
}

TEST(QuantizeAxes, PlainLeavesTheModuloDisplayAloneWithoutTheDirectMapping) {
  auto ctx = NewZeroContext();
  SetGrid(*ctx, 1, 1000);
  ctx->derived.cylAngleIndex = 1;
  ctx->settings.CylModulo = 360;
  ctx->modal.moduloPos[1] = 42;
  double p[3] = {1, -30, 2};
  QuantizeAxes(*ctx, p);
  EXPECT_EQ(ctx->modal.moduloPos[1], 42);
  EXPECT_EQ(ctx->modal.moduloPos[0], 0);
}

// The direct cylindrical mapping delivers the angle in p[cylAngleIndex]: the modulo rule acts on
// that axis, the other axes show their position.
TEST(QuantizeAxes, ModuloRuleShowsTheTurnAndTheDirection) {
  struct Row {
    const char* name;
    double from, to;
    double moduloPos, direction;
  };
  const Row rows[] = {
      {"below zero", 0, -30, 330, -1},
      {"beyond a turn", 0, 400, 40, 1},
      {"whole turns reached moving negatively", 750, 720, 0.000001, -1},
      {"whole turns reached moving positively", 700, 720, 0, 1},
      {"zero reached moving negatively", 10, 0, 0.000001, -1},
      {"standing still counts as positive", -360, -360, 0, 1},
      {"negative whole turn moving positively", -400, -360, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto ctx = NewZeroContext();
    SetGrid(*ctx, 1, 1000);
    ctx->derived.cylDirOn = 1;
    ctx->derived.cylAngleIndex = 1;
    ctx->settings.CylModulo = 360;
    ctx->modal.machinePos[1] = r.from;
    ctx->modal.rotaryDirection = r.direction > 0 ? -1.0 : 1.0;  // the rule must set it
    double p[3] = {0.5, r.to, -0.25};
    QuantizeAxes(*ctx, p);
    EXPECT_EQ(ctx->modal.machinePos[1], r.to);
    EXPECT_DOUBLE_EQ(ctx->modal.moduloPos[1], r.moduloPos);
    EXPECT_EQ(ctx->modal.rotaryDirection, r.direction);
    EXPECT_EQ(ctx->modal.moduloPos[0], 0.5);
    EXPECT_EQ(ctx->modal.moduloPos[2], -0.25);
  }
}

TEST(QuantizeAxes, DirectMappingWithoutModuloShowsThePosition) {
  auto ctx = NewZeroContext();
  SetGrid(*ctx, 1, 1000);
  ctx->derived.cylDirOn = 1;
  ctx->derived.cylAngleIndex = 0;
  double p[3] = {-30, 1, 2};
  QuantizeAxes(*ctx, p);
  EXPECT_EQ(ctx->modal.moduloPos[0], -30);
}

// --- QuantizeAxes, cylinder wrapping ---

// Angle on Y (CylAxe 0): the flat Y is an arc length on a cylinder along X.
std::unique_ptr<ExportContext> WrappedContext() {
  auto ctx = NewZeroContext();
  SetGrid(*ctx, {1000, 57.29577951, 1000}, {1000, 1000, 1000});
  ctx->derived.cylWrapOn = 1;
  ctx->derived.cylAxisIndex = 0;
  ctx->derived.cylAngleIndex = 1;
  ctx->settings.CylP1 = ctx->settings.CylP2 = 0.0;
  ctx->settings.CylD1 = 0.1;
  ctx->settings.CylZ1 = 0.05;
  return ctx;
}

TEST(QuantizeAxes, WrapsAFlatPointOntoTheCylinder) {
  auto ctx = WrappedContext();
  double p[3] = {0.02, 0.0785398, -0.001};
  EXPECT_EQ(QuantizeAxes(*ctx, p), 0b111);
  EXPECT_DOUBLE_EQ(ctx->modal.machinePos[0], 20);
  EXPECT_DOUBLE_EQ(ctx->modal.machinePos[1], 90);
  EXPECT_DOUBLE_EQ(ctx->modal.machinePos[2], 49);
  // Written back in flat host terms: depth below the surface and arc length on the grid.
  EXPECT_DOUBLE_EQ(p[0], 0.02);
  EXPECT_NEAR(p[1], 90 / 57.29577951 * 0.05, 1e-15);
  EXPECT_NEAR(p[2], -0.001, 1e-15);
  EXPECT_EQ(ctx->modal.rotaryDirection, 1.0);
  EXPECT_EQ(ctx->modal.moduloPos[1], 90);
}

TEST(QuantizeAxes, WrappingWithCylInvNegatesTheAngleButNotTheHostValue) {
  auto ctx = WrappedContext();
  ctx->settings.CylInv = 1;
  double p[3] = {0.02, 0.0785398, -0.001};
  QuantizeAxes(*ctx, p);
  EXPECT_DOUBLE_EQ(ctx->modal.machinePos[1], -90);
  EXPECT_NEAR(p[1], 90 / 57.29577951 * 0.05, 1e-15);
}

// Between two different sections the surface height and the radius follow the axial position,
// measured from CylP1 after that position is quantized.
TEST(QuantizeAxes, WrappingFollowsTheSectionAlongTheAxis) {
  auto ctx = WrappedContext();
  ctx->settings.CylP1 = 0.01;
  ctx->derived.cylZSlope = 5.0;        // surface Z 0.05 at 0.01, 0.1 at 0.02
  ctx->derived.cylRadiusSlope = 2.5;   // radius 0.05 at 0.01, 0.075 at 0.02
  double p[3] = {0.0200004, 0.075 * 1.5707963267948966, -0.001};
  QuantizeAxes(*ctx, p);
  EXPECT_DOUBLE_EQ(ctx->modal.machinePos[0], 20);
  EXPECT_DOUBLE_EQ(ctx->modal.machinePos[2], 99);
  EXPECT_DOUBLE_EQ(ctx->modal.machinePos[1], 90);
  EXPECT_NEAR(p[2], -0.001, 1e-15);
}

TEST(QuantizeAxes, WrappingOnTheAxisKeepsTheLastAngle) {
  auto ctx = WrappedContext();
  ctx->settings.CylD1 = 0.0;
  ctx->modal.machinePos[1] = 45;
  ctx->modal.machineDelta[1] = 3;
  ctx->modal.axisChanged[1] = 1;
  double p[3] = {0.02, 0.0785398, -0.001};
  EXPECT_EQ(QuantizeAxes(*ctx, p), 0b101);
  EXPECT_EQ(ctx->modal.machinePos[1], 45);
  EXPECT_EQ(ctx->modal.machineDelta[1], 0);
  EXPECT_EQ(ctx->modal.axisChanged[1], 0);
  EXPECT_EQ(p[1], 0.0785398);  // not written back either
}

TEST(QuantizeAxes, WrappingAppliesTheModuloRuleToTheAngle) {
  auto ctx = WrappedContext();
  ctx->settings.CylModulo = 360;
  double p[3] = {0.02, -0.05 * 30 / 57.29577951, -0.001};
  QuantizeAxes(*ctx, p);
  EXPECT_DOUBLE_EQ(ctx->modal.machinePos[1], -30);
  EXPECT_DOUBLE_EQ(ctx->modal.moduloPos[1], 330);
  EXPECT_EQ(ctx->modal.rotaryDirection, -1.0);
}

// --- Moves ---

TEST_F(MoveTest, FeedMoveWritesRecord20AndCountsTheWrittenBackLength) {
  SetGrid(*ctx, 1000, 100);
  double p[3] = {0.0123456, 0.0, -0.0040004};
  ASSERT_EQ(MoveLinear(*ctx, p), 1);
  EXPECT_THAT(Records(), ElementsAre(MachineRec(20, 12.35, 0, -4.0)));
  EXPECT_EQ(host.files[0].writes.size(), 1u);
  EXPECT_DOUBLE_EQ(p[0], 0.01235);
  EXPECT_DOUBLE_EQ(p[2], -0.004);
  EXPECT_EQ(ctx->tool.feedLength, 0.0);  // the root waits for the next move
  SettleFeedLength(ctx->tool);
  EXPECT_DOUBLE_EQ(ctx->tool.feedLength, std::sqrt(0.01235 * 0.01235 + 0.004 * 0.004));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ctx->modal.lastHostPoint[i], p[i]);
}

TEST_F(MoveTest, FeedMoveWithinOneIncrementWritesNothingButTakesThePoint) {
  SetGrid(*ctx, 1000, 100);
  PlaceAt(*ctx, {0.01, 0.02, 0.03});
  ctx->modal.lastHostPoint[0] = 0.0100042;  // what a move handed over last, before its write-back
  ctx->tool.feedLength = 5.0;
  double p[3] = {0.010004, 0.019996, 0.03};
  ASSERT_EQ(MoveLinear(*ctx, p), 1);
  EXPECT_THAT(Records(), IsEmpty());
  EXPECT_EQ(ctx->tool.feedLength, 5.0);
  EXPECT_DOUBLE_EQ(ctx->modal.lastHostPoint[0], 0.01);
  EXPECT_DOUBLE_EQ(ctx->modal.lastHostPoint[1], 0.02);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ctx->modal.axisChanged[i], 0);
}

TEST_F(MoveTest, FailedFeedMoveKeepsTheLastPointAndLength) {
  SetGrid(*ctx, 1000, 100);
  host.faults.writeFileOut = 1;
  ctx->tool.feedLength = 1.0;
  double p[3] = {0.5, 0.5, 0.5};
  EXPECT_EQ(MoveLinear(*ctx, p), 0);
  EXPECT_EQ(ctx->tool.feedLength, 1.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ctx->modal.lastHostPoint[i], 0.0);
}

TEST_F(MoveTest, RapidRetractsTraversesAndPlungesEvenStandingStill) {
  SetGrid(*ctx, 1000, 1000);
  ctx->settings.ZP = 0.01;
  ctx->derived.clearanceZ = 10;
  PlaceAt(*ctx, {0.001, 0.002, -0.001});
  double p[3] = {0.001, 0.002, -0.001};
  ASSERT_EQ(MoveRapid(*ctx, p), 1);
  EXPECT_THAT(Records(), ElementsAre(MachineRec(10, 1, 2, 10), MachineRec(20, 1, 2, -1)));
  EXPECT_DOUBLE_EQ(ctx->tool.feedLength, 0.011);  // from the last Z up to the clearance height
}

TEST_F(MoveTest, RapidStopsAtTheFirstFailedRecord) {
  SetGrid(*ctx, 1000, 1000);
  host.faults.writeFileOut = 2;
  double p[3] = {0.001, 0.002, -0.001};
  EXPECT_EQ(MoveRapid(*ctx, p), 0);
  EXPECT_THAT(Records(), ElementsAre(MachineRec(10, 1, 2, 0)));
  EXPECT_EQ(ctx->modal.lastHostPoint[0], 0.0);
}

// On a grid of 1/1024 the distances below are exact, so "within one increment" is tested at
// its bound.
TEST_F(MoveTest, RapidToWithinOneIncrementIsAFeedMoveOutsideTheCleaningPass) {
  struct Row {
    const char* name;
    double offset[3];  // in increments, from the current point
    int cleaningPass;
    std::vector<int> codes;
  };
  const Row rows[] = {
      {"same point", {0, 0, 0}, 0, {}},
      {"less than half an increment", {0.4, -0.25, 0}, 0, {}},
      {"half an increment rounds up", {0.5, 0, 0}, 0, {20}},
      {"exactly one increment", {1, 0, -1}, 0, {20}},
      {"more than one increment on X", {1.5, 0, 0}, 0, {10, 20}},
      {"more than one increment on Z", {0, 0, -2}, 0, {10, 20}},
      {"same point in the cleaning pass", {0, 0, 0}, 1, {10, 20}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    host.files[0].bytes.clear();
    SetGrid(*ctx, 1, 1024);
    PlaceAt(*ctx, {0.5, 0.25, -0.125});
    ctx->walk.cleaningPass = r.cleaningPass;
    double p[3];
    for (int i = 0; i < 3; ++i) p[i] = ctx->modal.lastHostPoint[i] + r.offset[i] / 1024;
    ASSERT_EQ(MoveRapidTo(*ctx, p), 1);
    std::vector<int> codes;
    for (const Record& rec : Records()) codes.push_back(rec.code);
    EXPECT_EQ(codes, r.codes);
  }
}

}  // namespace
}  // namespace usipost
