// Toolpath start: opening, tool and copy selection, the checks against the machine with their
// messages, and the cutting data (pass depth, spindle speed, feeds, dwell, deepest Z).
#include "module/setup/toolpath_start.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "module/profile/context_setup.h"
#include "support/host_fixture.h"
#include "support/setup_context.h"

namespace usipost {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using testing::HostTest;
using testing::Layer;
using testing::Line;
using testing::Rapid;
using testing::Toolpath;

// Drives StartToolpath and its helpers with toolpaths, tools and settings held in memory, then
// reads the results from the context. A start opens the toolpath, finds its tool, picks a copy,
// checks numbers and travel, and derives the cutting data; a refusal gives one message and leaves
// nothing open. Tests change the settings or the tool record before the start, since the values
// are worked out there. A toolpath that started must be closed before the next start. The
// calculation switches are global and are therefore reset around every test.
class ToolpathStartTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ctx = test_support::NewSetupContext();
    // These switches live outside the context, so a test that turns one on would otherwise change
    // the speeds and feeds of later tests.
    toolCalcSwitches = ToolCalcSwitches{0, 0};
    // Tool number 4 with corrector 6. The two differ so that a mix-up between them shows.
    host.tools["TOOL"] = reference_host::MakeTool(4, 6);
  }
  void TearDown() override {
    // Closes whatever the test left running before the base TearDown looks for open objects. Tests
    // whose start failed also come through here with nothing open.
    CloseToolpath(*ctx);
    toolCalcSwitches = ToolCalcSwitches{0, 0};
    HostTest::TearDown();
  }

  // One layer of the given toolpaths; starts toolpath `index` of it.
  int Start(int index = 0) {
    ctx->walk.layerIndex = 0;
    // StartToolpath receives only the layer, and takes the toolpath from this index in the
    // context.
    ctx->walk.pcrIndex = index;
    return StartToolpath(*ctx, reference_host::LayerHandle(0));
  }

  std::unique_ptr<ExportContext> ctx;
};

// Gives a toolpath whose box is (0, 0, z) to (0.008, 0.005, 0.001) for any z below 0.001. The
// rapid start point counts towards the box and supplies its lowest X and Y and its highest Z.
reference_host::MemToolpath PathToDepth(double z, const char* name = "P1") {
  return Toolpath({Rapid(0, 0, 0.001), Line(0.004, 0.002, z), Line(0.008, 0.005, z)}, name);
}

TEST_F(ToolpathStartTest, ReadyToolpathCarriesItsToolBoxAndCuttingData) {
  host.job.layers = {Layer({PathToDepth(-0.03)})};
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(ctx->walk.pcrOpen, 1);
  EXPECT_STREQ(ctx->tool.toolName, "TOOL");
  EXPECT_STREQ(ctx->tool.toolColourName, "COL_NOT_DEF");
  EXPECT_EQ(ctx->tool.toolCopy, 0);
  EXPECT_EQ(ctx->tool.toolNumber, 4);
  EXPECT_EQ(ctx->tool.correctorNumber, 6);
  EXPECT_EQ(ctx->tool.toolOccurrence, 1);
  // The box lists the three minima first and then the three maxima, unlike the min and max pairs
  // that CheckMachineLimits takes. The machine box is the same box times 1000.
  EXPECT_THAT(ctx->extents.toolpathBox.box.v, ElementsAre(0, 0, -0.03, 0.008, 0.005, 0.001));
  EXPECT_THAT(ctx->extents.toolpathBox.machine.v, ElementsAre(0, 0, -30, 8, 5, 1));
  EXPECT_DOUBLE_EQ(ctx->tool.passStep, 0.1001);  // TyZp 0: the whole depth in one pass
  EXPECT_DOUBLE_EQ(ctx->tool.spindleSpeed, 18000);  // nominal speed, within [Smin, Smax]
  EXPECT_DOUBLE_EQ(ctx->tool.spindleMachine, 13000);
  EXPECT_DOUBLE_EQ(ctx->tool.dwellValue, 1.0);
  EXPECT_EQ(ctx->tool.Hset, 1);
  EXPECT_DOUBLE_EQ(ctx->tool.deepestZ, -0.03);
  EXPECT_DOUBLE_EQ(ctx->tool.deepestZMachine, -30);
  EXPECT_THAT(host.messages, ::testing::IsEmpty());
}

TEST_F(ToolpathStartTest, ColourNameAndDeepestZNotBelowTheFinalDepth) {
  reference_host::MemToolpath t = PathToDepth(-0.25);
  t.colour = 3;
  t.colourName = "RED";
  host.job.layers = {Layer({t})};
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(ctx->tool.toolColour, 3);
  EXPECT_STREQ(ctx->tool.toolColourName, "RED");
  EXPECT_DOUBLE_EQ(ctx->tool.deepestZ, -0.1);  // ZF lies above the toolpath's lowest Z
  EXPECT_DOUBLE_EQ(ctx->tool.deepestZMachine, -100);
}

TEST_F(ToolpathStartTest, DeepestZIsRoundedOnTheZGrid) {
  // In machine units -12.3456 rounds to -12.346, and the job value follows the rounded figure, so
  // both describe the same depth.
  host.job.layers = {Layer({PathToDepth(-0.0123456)})};
  ASSERT_EQ(Start(), 1);
  EXPECT_DOUBLE_EQ(ctx->tool.deepestZMachine, -12.346);
  EXPECT_DOUBLE_EQ(ctx->tool.deepestZ, -0.012346);
}

// Each failure reports its message, returns 0 and leaves no toolpath open (the fixture checks
// the host for anything left open).
struct FailureRow {
  // Also becomes the suffix of the test name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* what;
  // Runs after the job is set up and before the start, so a row needs to change only what makes it
  // fail.
  std::function<void(reference_host::MemoryHost&, ExportContext&)> arrange;
  const char* message;
  // GoogleTest finds this function by argument lookup and prints the row's name instead of its raw
  // bytes.
  friend void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.what; }
};

// Inherits the whole setup of the plain fixture, so each row begins from a toolpath that would
// start without error.
class ToolpathStartFailure : public ToolpathStartTest,
                             public ::testing::WithParamInterface<FailureRow> {};

TEST_P(ToolpathStartFailure, ReportsAndClosesEverything) {
  // Starting the second of two toolpaths shows that the messages name the selected one, P1, and
  // not the first of the layer.
  host.job.layers = {Layer({PathToDepth(-0.02, "P0"), PathToDepth(-0.02, "P1")})};
  GetParam().arrange(host, *ctx);
  EXPECT_EQ(Start(1), 0);
  EXPECT_EQ(ctx->walk.pcr, nullptr);
  EXPECT_EQ(ctx->walk.pcrOpen, 0);
  // Exactly one message is allowed, so a failed check must end the start before a later check can
  // report as well.
  EXPECT_THAT(host.messages, ElementsAre(GetParam().message));
  // Called here because TearDown closes the toolpath first, which could hide something the failed
  // start had left open.
  reference_host::CheckNothingLeftOpen();
  EXPECT_THAT(host.violations, ::testing::IsEmpty());
}

// Builds on the same T4 D6 tool as SetUp, so the caller states only the fields that differ.
TOutil ToolWith(std::function<void(TOutil&)> change) {
  TOutil tool = reference_host::MakeTool(4, 6);
  change(tool);
  return tool;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ToolpathStartFailure,
    ::testing::Values(
        FailureRow{"missing",
                   [](reference_host::MemoryHost& h, ExportContext&) { h.faults.getPcr = 1; },
                   "Toolpath 1 of layer 0 is missing"},
        FailureRow{"not_opened",
                   [](reference_host::MemoryHost& h, ExportContext&) { h.faults.openPcr = 1; },
                   "Toolpath P1 cannot be opened"},
        FailureRow{"unknown_tool",
                   [](reference_host::MemoryHost& h, ExportContext&) { h.tools.clear(); },
                   "Toolpath P1: tool TOOL is unknown to the tool database"},
        FailureRow{"no_copy_left",
                   [](reference_host::MemoryHost& h, ExportContext& c) {
                     // A copy is worn out as soon as its used length reaches its life, here 1.0 of
                     // 1.0. With life control off copy 0 would be taken anyway and the start would
                     // not fail.
                     c.settings.Lusictrl = 1;
                     h.tools["TOOL"] = ToolWith([](TOutil& t) {
                       t.copyLife[0] = 1.0;
                       t.copyUsed[0] = 1.0;
                     });
                   },
                   "Toolpath P1: tool TOOL has no usable copy left"},
        FailureRow{"tool_number",
                   [](reference_host::MemoryHost&, ExportContext& c) {
                     // The tool is number 4, one above the upper limit.
                     c.settings.Tmin = 1;
                     c.settings.Tmax = 3;
                   },
                   "Toolpath P1, tool TOOL: tool number 4 outside [1, 3] (T1 to T3)"},
        FailureRow{"corrector",
                   [](reference_host::MemoryHost&, ExportContext& c) { c.settings.Dmax = 5; },
                   "Toolpath P1, tool TOOL: corrector 6 outside [0, 5]"},
        FailureRow{"outside_machine",
                   [](reference_host::MemoryHost&, ExportContext& c) { c.settings.DimMachine[3] = 0.005; },
                   "Toolpath P1 is outside the machine travel:    X+             "},
        FailureRow{"conical_inversion",
                   [](reference_host::MemoryHost&, ExportContext& c) {
                     // The radius starts at half of CylD1, 0.005, and shrinks by 1 per unit along
                     // X. The toolpath runs to x = 0.008, past the point where the radius reaches
                     // zero.
                     c.derived.cylWrapOn = 1;
                     c.derived.cylInterpolated = 1;
                     c.derived.cylAxisIndex = 0;
                     c.settings.CylD1 = 0.01;
                     c.derived.cylRadiusSlope = -1.0;  // radius 0.005 - x: gone at x = 0.005
                   },
                   "Toolpath P1: Conical inversion"}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.what); });

TEST_F(ToolpathStartTest, CorrectorsOnTheLimitsOfTheirRangeAreTaken) {
  // Corrector 0 is a corrector like any other, not "none": only the range decides.
  struct Row {
    int copyD, dMin, dMax;
    int started;
  };
  // Both limits belong to the range: 5 passes in [0, 5] and in [5, 5], while 6 fails in [0, 5].
  // Corrector 0 fails only where the range begins at 1.
  const Row rows[] = {{0, 0, 255, 1}, {0, 1, 255, 0}, {5, 0, 5, 1}, {6, 0, 5, 0}, {5, 5, 5, 1}};
  for (const Row& r : rows) {
    host.tools["TOOL"] = reference_host::MakeTool(4, r.copyD);
    host.job.layers = {Layer({PathToDepth(-0.02)})};
    ctx->settings.Dmin = r.dMin;
    ctx->settings.Dmax = r.dMax;
    EXPECT_EQ(Start(), r.started) << "D" << r.copyD << " in [" << r.dMin << ", " << r.dMax << "]";
    if (r.started) {
      EXPECT_EQ(ctx->tool.correctorNumber, r.copyD);
    }
    // Rows that were refused reach this call too, and it leaves the context ready for the next
    // start.
    CloseToolpath(*ctx);
  }
}

TEST_F(ToolpathStartTest, TravelCheckIsSkippedByItsSwitch) {
  host.job.layers = {Layer({PathToDepth(-0.02)})};
  // The toolpath reaches X 0.008, so this limit alone would refuse it, as in the outside_machine
  // row.
  ctx->settings.DimMachine[3] = 0.005;
  ctx->settings.WithCtrlZlevel = 2;
  EXPECT_EQ(Start(), 1);
}

TEST_F(ToolpathStartTest, MachineLimitsGiveOneBitPerExceededSide) {
  struct Row {
    double box[6];  // minX, maxX, minY, maxY, minZ, maxZ
    int bits;
  };
  // The travel is -10 to 10 on each axis. From the lowest bit up, the bits stand for X-, X+, Y-,
  // Y+, Z- and Z+, and several can be set together: the fourth row exceeds X-, Y+ and Z-, which
  // gives 0x19.
  const Row rows[] = {
      {{-10, 10, -10, 10, -10, 10}, 0},
      {{-10.0000005, 10.0000005, -10, 10, -10, 10}, 0},  // within the tolerance
      {{-10, 10.00001, -10, 10, -10, 10}, 0x02},       // only X+
      {{-11, 10, -10, 11, -12, 10}, 0x01 | 0x08 | 0x10},
      {{-10, 10, -11, 10, -10, 10.5}, 0x04 | 0x20},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(CheckMachineLimits(*ctx, r.box[0], r.box[1], r.box[2], r.box[3], r.box[4], r.box[5]),
              r.bits);
  }
  ctx->settings.TypeAxe = 2;  // the rotary coordinate carries an angle and has no travel
  // With the angle on X, its -500 to 500 is ignored and only Y- at -11 is reported. With index 1
  // the roles of X and Y swap.
  ctx->derived.cylAngleIndex = 0;
  EXPECT_EQ(CheckMachineLimits(*ctx, -500, 500, -11, 10, -10, 10), 0x04);
  ctx->derived.cylAngleIndex = 1;
  EXPECT_EQ(CheckMachineLimits(*ctx, -11, 10, -500, 500, -10, 10), 0x01);
}

TEST_F(ToolpathStartTest, CopyIsPickedWithAndWithoutLifeControl) {
  TOutil tool = reference_host::MakeTool(4, 6);
  tool.copyT[0] = -1;                                // copy 0 holds no tool
  tool.copyT[1] = 7, tool.copyD[1] = 8;              // worn out
  tool.copyLife[1] = 2.0, tool.copyUsed[1] = 2.0;
  tool.copyT[2] = 9, tool.copyD[2] = -1;             // usable, D follows T
  tool.copyLife[2] = 2.0, tool.copyUsed[2] = 0.5;
  int t = 0, d = 0;
  double used = 0;
  // Copies are tried in order: copy 0 has no tool and copy 1 has used 2.0 of 2.0, so copy 2 is the
  // first that qualifies. Its negative D is replaced by its T, hence 9 for both.
  EXPECT_EQ(PickToolCopy(tool, true, &t, &d, &used), 2);
  EXPECT_EQ(t, 9);
  EXPECT_EQ(d, 9);
  EXPECT_EQ(used, 0.5);
  EXPECT_EQ(PickToolCopy(tool, false, &t, &d, &used), 0);  // copy 0 whatever it holds
  EXPECT_EQ(t, -1);
  // The last usable copy is now beyond its life of 2.0, and with life control on there is no
  // falling back to copy 0.
  tool.copyUsed[2] = 3.0;
  EXPECT_EQ(PickToolCopy(tool, true, &t, &d, &used), -1);
}

TEST_F(ToolpathStartTest, OccurrencesCountToolpathsPerToolNumberUntilTheTableIsFull) {
  auto occurrenceOf = [&](int toolNumber) {
    // Places a record straight into the context, so SelectToolCopy can be counted without opening
    // a toolpath.
    ctx->tool.toolRecord = reference_host::MakeTool(toolNumber, 1);
    EXPECT_EQ(SelectToolCopy(*ctx), 1);
    return ctx->tool.toolOccurrence;
  };
  EXPECT_EQ(occurrenceOf(5), 1);
  EXPECT_EQ(occurrenceOf(5), 2);
  EXPECT_EQ(occurrenceOf(8), 1);
  EXPECT_EQ(occurrenceOf(5), 3);
  // Numbers 5 and 8 plus these 48 fill the table to 50.
  for (int t = 100; t < 148; ++t) occurrenceOf(t);  // 50 distinct numbers now
  // A full table is not an error: the selection still returns 1, and only the occurrence stays 0.
  // Numbers already in the table go on counting, as 8 does next.
  EXPECT_EQ(occurrenceOf(200), 0);                    // the 51st distinct one
  EXPECT_EQ(occurrenceOf(8), 2);
}

TEST_F(ToolpathStartTest, PassStepByTyZp) {
  struct Row {
    int TyZp;
    double ZI;
    double step;
  };
  // ZI is ignored for 0 and 1. For 3 the step is the smaller of maxCutDepth 0.002 and ZI 0.015.
  // The extra 0.0001 in the first row makes the step larger than the full depth of 0.1, so one
  // pass covers it.
  const Row rows[] = {
      {0, 0.1, 0.1001},   // |ZD - ZF| + 0.0001
      {1, 0.1, 0.002},    // the tool's maxCutDepth
      {2, 0.015, 0.015},  // ZI
      {3, 0.015, 0.002},  // the smaller of the two
      {7, 0.001, 0.001},
  };
  host.job.layers = {Layer({PathToDepth(-0.02)})};
  for (const Row& r : rows) {
    ctx->settings.TyZp = r.TyZp;
    ctx->settings.ZI = r.ZI;
    ASSERT_EQ(Start(), 1);
    EXPECT_DOUBLE_EQ(ctx->tool.passStep, r.step) << "TyZp " << r.TyZp;
    CloseToolpath(*ctx);
  }
}

TEST_F(ToolpathStartTest, ComputedSpindleSpeedUsesTheMeanDiameterOverTheCutDepth) {
  toolCalcSwitches.ScalcAuto = 1;
  TOutil tool = reference_host::MakeTool(4, 6);
  // The steps pair a depth with a radius, and the radius between them is interpolated: 0.001 at
  // depth 0 and 0.002 at depth 0.001.
  tool.toolStepCount = 2;  // radius 0.001 + depth
  tool.toolSteps[0] = ToolStep{0.0, 0.001};
  tool.toolSteps[1] = ToolStep{0.01, 0.011};
  tool.cuttingSpeed = 30;
  host.tools["TOOL"] = tool;
  // The expected speed is about 3183, so the lower limit has to lie below it or the clamp would
  // hide the calculation.
  ctx->settings.Smin = 1000;
  // cut depth: the smallest of maxCutDepth 0.002, passStep 0.1001 and the depth 0.001 in the
  // material; mean radius over [0, 0.001] is 0.0015.
  host.job.layers = {Layer({PathToDepth(-0.001)})};
  ASSERT_EQ(Start(), 1);
  const double speed = 30 / (0.003 * std::numbers::pi);
  EXPECT_NEAR(ctx->tool.spindleSpeed, speed, 1e-6);
  // The machine value counts from Smin: about 3183 less 1000 gives 2183.
  EXPECT_NEAR(ctx->tool.spindleMachine, speed - 1000, 1e-6);
}

TEST_F(ToolpathStartTest, ZeroRadiusGivesTheSmallestDiameterAndClampedSpeeds) {
  toolCalcSwitches.ScalcAuto = 1;
  TOutil tool = reference_host::MakeTool(4, 6);
  tool.dim0 = 0;  // no steps and no diameter: OutilGetR is 0 everywhere
  // The result is about 1.8e-6 instead of zero, which keeps the division in the speed calculation
  // finite.
  EXPECT_DOUBLE_EQ(MeanToolDiameter(tool, 0, 0.002), 0.00001 * 2 / 11);
  // So small a diameter asks for a huge speed, and the tool's own maximum cuts it off. The machine
  // limit Smax is applied only later, by the start.
  EXPECT_DOUBLE_EQ(ToolSpindleSpeed(tool, 0, 0.002), tool.speedMax);
  host.tools["TOOL"] = tool;
  host.job.layers = {Layer({PathToDepth(-0.02)})};
  ASSERT_EQ(Start(), 1);
  EXPECT_DOUBLE_EQ(ctx->tool.spindleSpeed, 18000);  // speedMax 24000, then Smax
  // With the switch off the diameter plays no part, so the zero radius no longer matters.
  toolCalcSwitches.ScalcAuto = 0;
  EXPECT_DOUBLE_EQ(ToolSpindleSpeed(tool, 0, 0.002), tool.speedNominal);
}

// Feed limits wide apart so that each clamp shows: F0, F1 in [100, 900], F2 in [50, 250], F3 in
// [1000, 4000], F4 (from F3) in [2000, 3000]; machine factors 2 and 0.5.
void SetFeedLimits(ExportContext& c) {
  c.settings.Fmin = 100, c.settings.Fmax = 900;
  c.settings.Fzmin = 50, c.settings.Fzmax = 250;
  c.settings.Frmin = 1000, c.settings.Frmax = 4000;
  c.settings.Fzrmin = 2000, c.settings.Fzrmax = 3000;
  c.settings.FtoMac = 2, c.settings.FZtoMac = 0.5;
}

// Returns the feeds in the order F0 to F4, so that one matcher can compare them all.
std::vector<double> FeedValues(const ExportContext& c) {
  std::vector<double> v;
  for (const ToolFeed& f : c.tool.toolFeeds) v.push_back(f.value);
  return v;
}

std::vector<double> FeedMachineValues(const ExportContext& c) {
  std::vector<double> v;
  for (const ToolFeed& f : c.tool.toolFeeds) v.push_back(f.machine);
  return v;
}

// Slot 0 of the colour data holds the cutting feed, slot 1 the second feed and slot 3 the dwell.
// Slot 2 is left as it is.
reference_host::MemToolpath ColouredPath(int colour, double feed, double second, double dwell) {
  reference_host::MemToolpath t = PathToDepth(-0.02);
  t.colour = colour;
  t.colourName = "C";
  t.colourInfo[0] = feed;
  t.colourInfo[1] = second;
  t.colourInfo[3] = dwell;
  return t;
}

TEST_F(ToolpathStartTest, RecordFeedsAreClampedAndScaled) {
  // With these limits the record's 1000 drops to 900, 800 stays, 300 drops to 250 and 5000 to
  // 4000. F4 starts from that 4000 and drops to 3000.
  SetFeedLimits(*ctx);
  ctx->settings.UseFfromColor = 1;  // without a colour the record still gives the feeds
  host.job.layers = {Layer({PathToDepth(-0.02)})};
  ASSERT_EQ(Start(), 1);
  // Record: feedCut 1000, feedSecond 800, feedPlunge 300, feedFast 5000.
  EXPECT_THAT(FeedValues(*ctx), ElementsAre(900, 800, 250, 4000, 3000));
  // The factor 2 applies to F0, F1 and F3, and 0.5 to F2 and F4. Scaling comes after clamping, so
  // 1800 may lie above Fmax.
  EXPECT_THAT(FeedMachineValues(*ctx), ElementsAre(1800, 1600, 125, 8000, 1500));
}

TEST_F(ToolpathStartTest, ComputedCuttingFeedIsBoundedByTheTool) {
  SetFeedLimits(*ctx);
  // Lifts the machine limit out of the way, since 900 would hide both the computed 1800 and the
  // tool's own bound.
  ctx->settings.Fmax = 1e6;
  toolCalcSwitches.FcalcAuto = 1;
  host.job.layers = {Layer({PathToDepth(-0.02)})};
  ASSERT_EQ(Start(), 1);
  EXPECT_DOUBLE_EQ(ctx->tool.toolFeeds[0].value, 2 * 0.05 * 18000);  // teeth * per tooth * speed
  CloseToolpath(*ctx);
  // One unit per tooth would give 2 * 1 * 18000 = 36000, well over the tool's maximum.
  host.tools["TOOL"] = ToolWith([](TOutil& t) { t.feedPerTooth = 1; });
  ASSERT_EQ(Start(), 1);
  EXPECT_DOUBLE_EQ(ctx->tool.toolFeeds[0].value, 10000);  // the tool's feedMax
}

TEST_F(ToolpathStartTest, ColourGivesFeedsAndDwellEachByItsSwitch) {
  SetFeedLimits(*ctx);
  host.job.layers = {Layer({ColouredPath(2, 600, 200, 0.5)})};

  ctx->settings.UseFfromColor = 1;
  ASSERT_EQ(Start(), 1);
  // The colour's second feed serves both F1 and F2. Its dwell of 0.5 is ignored while only the
  // feed switch is on.
  EXPECT_THAT(FeedValues(*ctx), ElementsAre(600, 200, 200, 4000, 3000));  // F3 = Frmax
  EXPECT_DOUBLE_EQ(ctx->tool.dwellValue, 1.0);                                  // Hval
  CloseToolpath(*ctx);

  // Swapping the two switches shows that neither depends on the other: the feeds return to the
  // record and the dwell now comes from the colour.
  ctx->settings.UseFfromColor = 0;
  ctx->settings.UseTempoFromColor = 1;
  ASSERT_EQ(Start(), 1);
  EXPECT_THAT(FeedValues(*ctx), ElementsAre(900, 800, 250, 4000, 3000));  // from the record
  EXPECT_DOUBLE_EQ(ctx->tool.dwellValue, 0.5);
}

TEST_F(ToolpathStartTest, NegativeColourDwellClearsHsetForItsToolpathOnly) {
  ctx->settings.UseTempoFromColor = 1;
  // The negative dwell comes first, so the second start shows that Hset is set again and not
  // carried over.
  host.job.layers = {Layer({ColouredPath(1, 0, 0, -1.0), ColouredPath(2, 0, 0, 0.0)})};
  ASSERT_EQ(Start(0), 1);
  EXPECT_EQ(ctx->tool.Hset, 0);
  CloseToolpath(*ctx);
  ASSERT_EQ(Start(1), 1);
  EXPECT_EQ(ctx->tool.Hset, 1);  // a zero dwell is still written
}

TEST_F(ToolpathStartTest, ToolpathWithoutExtentUsesTheJobBoxFirstThenKeepsThePrevious) {
  reference_host::MemToolpath unknown = PathToDepth(-0.05, "U");
  unknown.hasExtent = false;
  // The same toolpath without extent stands before and after K, so any difference in its box comes
  // from what the context remembers.
  host.job.layers = {Layer({unknown, PathToDepth(-0.02, "K"), unknown})};
  ctx->extents.jobBox.box = ExtentBox{{-0.5, -0.5, -0.09, 0.5, 0.5, 0.01}};

  ASSERT_EQ(Start(0), 1);
  EXPECT_THAT(ctx->extents.toolpathBox.box.v, ElementsAre(-0.5, -0.5, -0.09, 0.5, 0.5, 0.01));
  EXPECT_DOUBLE_EQ(ctx->extents.toolpathBox.machine.v[2], -90);
  // The lowest Z of the borrowed job box counts here, not the toolpath's own -0.05. It lies above
  // the final depth of -0.1 and so is taken unchanged.
  EXPECT_DOUBLE_EQ(ctx->tool.deepestZ, -0.09);
  CloseToolpath(*ctx);
  ASSERT_EQ(Start(1), 1);
  CloseToolpath(*ctx);
  ASSERT_EQ(Start(2), 1);
  EXPECT_THAT(ctx->extents.toolpathBox.box.v, ElementsAre(0, 0, -0.02, 0.008, 0.005, 0.001));
}

}  // namespace
}  // namespace usipost
