// Depth passes: the bands from ZD to ZF, the clipping of every record to its band with the moves
// it writes, the cleaning pass, and the failures that stop the passes. Records are read back from
// the output file as "code x y z" lines in machine units (1000 per host unit).
#include "module/motion/depth_passes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "module/output/output_file.h"
#include "support/host_fixture.h"
#include "support/setup_context.h"

namespace usipost {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::Arc;
using testing::HostTest;
using testing::Layer;
using testing::Line;
using testing::Rapid;
using testing::Toolpath;

// Gives each test a context whose tool position and band are set directly, plus a host whose job
// and output file live in memory. Run takes a toolpath through the whole loop of passes and Clip
// takes it through one chosen band; both go through WithToolpath, which opens and closes
// everything around the call. Records then reads back what was written. The context outlives a
// single run, so a second run in one test starts at the position and with the settings the first
// one left.
class DepthPassTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ctx = test_support::NewSetupContext();
    ctx->settings.VTA = 0;
    SetPosition(0, 0, 0.02);
  }

  // The tool stands at the host point (x, y, z), already on the grid.
  void SetPosition(double x, double y, double z) {
    const double p[3] = {x, y, z};
    // Both forms of the position have to agree: the machine value is the host value times 1000,
    // rounded to a thousandth with ties upwards. For 0.02 this is floor(20000.5) / 1000 = 20. A
    // mismatch would change which moves count as standing still, and so which records are written.
    for (int i = 0; i < 3; ++i) {
      ctx->modal.lastHostPoint[i] = p[i];
      ctx->modal.machinePos[i] = std::floor(p[i] * 1e6 + 0.5) / 1000;
    }
  }

  // Opens the toolpath and an output file around `body`, then closes both.
  template <typename Body>
  auto WithToolpath(std::initializer_list<reference_host::MemRecord> records, Body body) {
    // The job has to be in place before the handle to layer 0, toolpath 0 is opened. The checks
    // here are EXPECT rather than ASSERT because an ASSERT can't be used in a function that
    // returns a value.
    host.job.layers = {Layer({Toolpath(records, "P1")})};
    ctx->walk.pcr = reference_host::ToolpathHandle(0, 0);
    EXPECT_NE(TenoOpenPcr(ctx->walk.pcr), 0);
    ctx->walk.pcrOpen = 1;
    EXPECT_EQ(OpenOutputFile(*ctx), 1);
    // The result is held until the output file and the toolpath are closed, so a test reads the
    // records of a finished file and can call this helper again.
    const auto result = body();
    CloseOutputFile(*ctx);
    TenoClosePcr(ctx->walk.pcr);
    ctx->walk.pcrOpen = 0;
    return result;
  }

  int Run(std::initializer_list<reference_host::MemRecord> records) {
    return WithToolpath(records, [&] { return RunDepthPasses(*ctx); });
  }

  // One pass over the band [bottom, top].
  PassEnd Clip(double top, double bottom,
               std::initializer_list<reference_host::MemRecord> records) {
    return WithToolpath(records, [&] {
      // Clip stands in for the loop of passes: it sets the band and does the rewind that
      // RunDepthPasses otherwise does before each pass. The arguments come as top, then bottom.
      ctx->walk.passTop = top;
      ctx->walk.passBottom = bottom;
      EXPECT_NE(TenoRewindPcr(ctx->walk.pcr), 0);
      return ClipPass(*ctx);
    });
  }

  std::vector<std::string> Records() const {
    // Without an opened file the list is empty. With several files just the first is read, which
    // is why tests that run twice start with a new host.
    return host.files.empty() ? std::vector<std::string>{}
                              : test_support::RecordLines(host.files[0].bytes);
  }

  std::unique_ptr<ExportContext> ctx;
};

// The deepest point, -0.01, lies inside the first band of 0 to -0.03, so no second pass follows
// and the toolpath is rewound once. The rapid gives two records: code 10 at Z 2, then code 20 down
// to its own Z.
TEST_F(DepthPassTest, ShallowToolpathRunsOnePass) {
  ctx->tool.passStep = 0.03;
  EXPECT_EQ(Run({Rapid(0.01, 0, 0), Line(0.02, 0, -0.01), Line(0.03, 0, -0.01)}), 1);
  EXPECT_EQ(host.counts.rewindPcr, 1);
  EXPECT_THAT(Records(), ElementsAre("10 10.000 0.000 2.000", "20 10.000 0.000 0.000",
                                     "20 20.000 0.000 -10.000", "20 30.000 0.000 -10.000"));
}

TEST_F(DepthPassTest, ToolpathAtTheFinalDepthRunsTwoClampedPasses) {
  ctx->tool.passStep = 0.05;
  EXPECT_EQ(Run({Rapid(0.01, 0, -0.1), Line(0.02, 0, -0.1)}), 1);
  EXPECT_EQ(host.counts.rewindPcr, 2);
  EXPECT_THAT(Records(), ElementsAre("10 10.000 0.000 2.000", "20 10.000 0.000 -50.000",
                                     "20 20.000 0.000 -50.000",  // first pass, clamped
                                     "10 10.000 0.000 2.000", "20 10.000 0.000 -100.000",
                                     "20 20.000 0.000 -100.000"));
  EXPECT_EQ(ctx->walk.cleaningPass, 0);
}

TEST_F(DepthPassTest, BandsComeDownByTheStepAndStopAtTheFinalDepth) {
  // Starting at X 0, Y 0, Z 0 makes each pass a single straight plunge, so there is one record per
  // band. The fourth band would end at -0.12 and is cut to -0.1, which leaves it 0.01 high.
  SetPosition(0, 0, 0);
  ctx->tool.passStep = 0.03;
  EXPECT_EQ(Run({Line(0, 0, -0.1)}), 1);
  EXPECT_EQ(host.counts.rewindPcr, 4);  // [0, -0.03] [-0.03, -0.06] [-0.06, -0.09] [-0.09, -0.1]
  EXPECT_THAT(Records(), ElementsAre("20 0.000 0.000 -30.000", "20 0.000 0.000 -60.000",
                                     "20 0.000 0.000 -90.000", "20 0.000 0.000 -100.000"));
  // The context keeps the band of the last pass after the loop has ended.
  EXPECT_DOUBLE_EQ(ctx->walk.passTop, -0.09);
  EXPECT_DOUBLE_EQ(ctx->walk.passBottom, -0.1);
}

TEST_F(DepthPassTest, CleaningPassSpansTheWholeDepthAndRetractsOnEveryRapid) {
  ctx->tool.passStep = 0.05;
  ctx->settings.CleaningZ = 1;
  // The last rapid goes to where the tool already is: only the cleaning pass writes it.
  EXPECT_EQ(Run({Rapid(0.01, 0, -0.1), Line(0.02, 0, -0.1), Rapid(0.02, 0, -0.1)}), 1);
  // Two rewinds, not three: the cleaning pass takes the place of the last band instead of
  // following it, and its band goes from 0 down to -0.1.
  EXPECT_EQ(host.counts.rewindPcr, 2);
  EXPECT_THAT(Records(), ElementsAre("10 10.000 0.000 2.000", "20 10.000 0.000 -50.000",
                                     "20 20.000 0.000 -50.000",  // first pass
                                     "10 10.000 0.000 2.000", "20 10.000 0.000 -100.000",
                                     "20 20.000 0.000 -100.000", "10 20.000 0.000 2.000",
                                     "20 20.000 0.000 -100.000"));
  EXPECT_EQ(ctx->walk.cleaningPass, 1);
  EXPECT_DOUBLE_EQ(ctx->walk.passTop, 0.0);
  EXPECT_DOUBLE_EQ(ctx->walk.passBottom, -0.1);
}

// Although the rapid writes no record, its end point is still the start of the next feed; without
// it the crossing would be computed from the wrong segment. The tool is then brought to the
// crossing by a rapid and a plunge to the top plane.
TEST_F(DepthPassTest, RapidAboveTheBandWritesNothingAndTheToolReentersAtTheTop) {
  // The feed from (0.01, 0, 0.005) to (0.02, 0, -0.01) crosses the top at a third of its way.
  EXPECT_EQ(Clip(0, -0.03, {Rapid(0.01, 0, 0.005), Line(0.02, 0, -0.01)}), PassEnd::kDone);
  EXPECT_THAT(Records(), ElementsAre("10 13.333 0.000 2.000", "20 13.333 0.000 0.000",
                                     "20 20.000 0.000 -10.000"));
}

// The part beyond the second crossing isn't dropped: its end is lifted to the bottom plane, so the
// tool goes on from X 20 to X 30 at Z -30. The end at -0.05 is what makes the pass report kDeeper.
TEST_F(DepthPassTest, SegmentCrossingBothPlanesIsCutAlongTheBottom) {
  // From (0, 0, 0.01) to (0.03, 0, -0.05): the top at x 0.005, the bottom at x 0.02.
  EXPECT_EQ(Clip(0, -0.03, {Rapid(0, 0, 0.01), Line(0.03, 0, -0.05)}), PassEnd::kDeeper);
  EXPECT_THAT(Records(), ElementsAre("10 5.000 0.000 2.000", "20 5.000 0.000 0.000",
                                     "20 20.000 0.000 -30.000", "20 30.000 0.000 -30.000"));
}

// The first feed stays below the band and is written along its bottom. It also settles the result:
// the last feed ends inside the band, yet the pass still returns kDeeper, so a later record
// doesn't cancel the request.
TEST_F(DepthPassTest, PassStartingBelowTheBandStillAsksForTheNext) {
  SetPosition(0, 0, -0.08);  // the previous toolpath ended deeper
  EXPECT_EQ(Clip(0, -0.03, {Line(0.01, 0, -0.08), Line(0.02, 0, -0.01)}), PassEnd::kDeeper);
  // Back up from (0.01, 0, -0.08) to the bottom at five sevenths of the way to (0.02, 0, -0.01).
  EXPECT_THAT(Records(), ElementsAre("20 10.000 0.000 -30.000", "20 17.143 0.000 -30.000",
                                     "20 20.000 0.000 -10.000"));
}

TEST_F(DepthPassTest, FeedRowsOfTheClippingTable) {
  struct Row {
    const char* what;
    double start[3];
    reference_host::MemRecord record;
    int deeper;
    std::vector<std::string> records;
  };
  // The request for another pass depends on where the record ends, not on where it starts: "below
  // to above" begins at -0.05 and expects 0. Its cuts lie at 0.02 / 0.06 and 0.05 / 0.06 of the
  // way, which gives X 3.333 at the bottom and X 8.333 at the top.
  const Row rows[] = {
      {"above to above", {0, 0, 0.01}, Line(0.01, 0, 0.005), 0, {}},
      {"inside to above", {0, 0, -0.01}, Line(0.01, 0, 0.01), 0, {"20 5.000 0.000 0.000"}},
      {"inside to below", {0, 0, -0.01}, Line(0.01, 0, -0.05), 1,
       {"20 5.000 0.000 -30.000", "20 10.000 0.000 -30.000"}},
      {"below to above", {0, 0, -0.05}, Line(0.01, 0, 0.01), 0,
       {"20 3.333 0.000 -30.000", "20 8.333 0.000 0.000"}},
      {"below to below", {0, 0, -0.05}, Line(0.01, 0, -0.04), 1, {"20 10.000 0.000 -30.000"}},
      {"rapid below", {0, 0, -0.01}, Rapid(0.01, 0, -0.05), 1,
       {"10 10.000 0.000 2.000", "20 10.000 0.000 -30.000"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new host per row makes files[0] the file of this row. The context is kept, so the start
    // position has to be set again as well.
    host = reference_host::MemoryHost{};
    reference_host::InstallHost(host);
    SetPosition(row.start[0], row.start[1], row.start[2]);
    // Both sides are compared as booleans, so a row with 0 accepts any result other than kDeeper.
    EXPECT_EQ(Clip(0, -0.03, {row.record}) == PassEnd::kDeeper, row.deeper == 1);
    EXPECT_THAT(Records(), ElementsAreArray(row.records));
  }
}

// Type 3 is written as code 40 and type 2 as code 30. The first arc carries a centre Z of 0.5, far
// from its own plane, so the check on the centre fails if that value is passed on unchanged.
TEST_F(DepthPassTest, ArcStaysAnArcInsideTheBandAndAlongTheBottom) {
  SetPosition(0.01, 0, -0.01);
  // Quarter circle of radius 0.01 around the origin, counter-clockwise, inside the band.
  EXPECT_EQ(Clip(0, -0.03, {Arc(3, 0, 0.01, -0.01, 0, 0, 0.5)}), PassEnd::kDone);
  EXPECT_THAT(Records(), ElementsAre("40 0.000 10.000 -10.000"));
  EXPECT_DOUBLE_EQ(ctx->modal.centrePos[2], -10);  // the centre takes the end point's Z

  host = reference_host::MemoryHost{};
  reference_host::InstallHost(host);
  SetPosition(0.01, 0, -0.05);
  EXPECT_EQ(Clip(0, -0.03, {Arc(2, 0, -0.01, -0.05, 0, 0, 0)}), PassEnd::kDeeper);  // below: along the bottom
  EXPECT_THAT(Records(), ElementsAre("30 0.000 -10.000 -30.000"));
  EXPECT_DOUBLE_EQ(ctx->modal.centrePos[2], -30);
}

// The arc is cut along its chord. Going from -0.01 to -0.05, the bottom is reached halfway, at (5,
// 5) between (10, 0) and (0, 10); the halfway point on the circle would be about (7.071, 7.071).
TEST_F(DepthPassTest, ArcCrossingABandPlaneBecomesStraightMoves) {
  SetPosition(0.01, 0, -0.01);
  EXPECT_EQ(Clip(0, -0.03, {Arc(3, 0, 0.01, -0.05, 0, 0, 0)}), PassEnd::kDeeper);
  EXPECT_THAT(Records(), ElementsAre("20 5.000 5.000 -30.000", "20 0.000 10.000 -30.000"));
}

TEST_F(DepthPassTest, UnknownRecordsAreSkippedWithANoteOnlyWhenMessagesAreOn) {
  const reference_host::MemRecord data48{48, {0.5, 0.5, 0.5}, {0, 0, 0}};
  SetPosition(0, 0, 0);
  ctx->tool.passStep = 0.2;
  EXPECT_EQ(Run({data48, Line(0.01, 0, -0.01)}), 1);
  EXPECT_THAT(host.messages, IsEmpty());
  EXPECT_THAT(Records(), ElementsAre("20 10.000 0.000 -10.000"));

  host = reference_host::MemoryHost{};
  reference_host::InstallHost(host);
  ctx->settings.WithMessage = 1;
  // The target is X 0.02 this time because the tool still stands at X 0.01 from the first run, and
  // a feed to the same point would write no record. The point of the type 48 record doesn't become
  // a position in either run.
  EXPECT_EQ(Run({data48, Line(0.02, 0, -0.01)}), 1);
  EXPECT_THAT(host.messages, ElementsAre("Data 48 is skiped"));
  EXPECT_THAT(Records(), ElementsAre("20 20.000 0.000 -10.000"));
}

TEST_F(DepthPassTest, RefusedRewindStopsWithItsMessage) {
  SetPosition(0, 0, 0);
  ctx->tool.passStep = 0.05;
  // The first rewind belongs to the first pass, so the fault hits at the start of the second band.
  host.faults.rewindPcr = 2;
  EXPECT_EQ(Run({Line(0, 0, -0.1)}), 0);
  EXPECT_THAT(host.messages, ElementsAre("Toolpath P1: Can't rewind"));
  EXPECT_THAT(Records(), ElementsAre("20 0.000 0.000 -50.000"));  // the first pass stays
}

TEST_F(DepthPassTest, FailedMoveStopsThePasses) {
  SetPosition(0, 0, 0);
  ctx->tool.passStep = 0.05;
  // The second write is the move to X 0.01. The third record isn't tried after it, and the single
  // rewind shows that no further pass begins.
  host.faults.writeFileOut = 2;
  EXPECT_EQ(Run({Line(0, 0, -0.1), Line(0.01, 0, -0.1), Line(0.02, 0, -0.1)}), 0);
  EXPECT_EQ(host.counts.rewindPcr, 1);
  EXPECT_EQ(host.messages.size(), 1u);  // the write failure
  EXPECT_THAT(Records(), ElementsAre("20 0.000 0.000 -50.000"));
}

// The reading stops at the second record, and that ends the loop of passes as well: neither the
// good record after it nor the second band is reached.
TEST_F(DepthPassTest, RecordWithoutFiniteCoordinatesStopsThePasses) {
  SetPosition(0, 0, 0);
  ctx->tool.passStep = 0.05;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Run({Line(0, 0, -0.1), Line(nan, 0, -0.1), Line(0.02, 0, -0.1)}), 0);
  EXPECT_EQ(host.counts.rewindPcr, 1);
  EXPECT_THAT(Records(), ElementsAre("20 0.000 0.000 -50.000"));
}

TEST_F(DepthPassTest, StepThatCannotReachTheFinalDepthStopsTheExportAtOnce) {
  struct Row {
    double ZD;
    double step;
    const char* message;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The rows need different checks. Near 1e6 neighbouring doubles are about 1e-10 apart, so
  // subtracting 1e-12 changes nothing. From 0 a step of 5e-324 does move the band, but 0.1 divided
  // by it overflows to infinity, so the number of passes has to be tested before it is turned into
  // an integer. A NaN step makes every ordered comparison false.
  const Row rows[] = {
      {0, 0, "Toolpath P1: depth passes of step 0 cannot go down from 0 to the final depth -0.1"},
      {0, -0.01,
       "Toolpath P1: depth passes of step -0.01 cannot go down from 0 to the final depth -0.1"},
      {0, nan,
       "Toolpath P1: depth passes of step nan cannot go down from 0 to the final depth -0.1"},
      {1e6, 1e-12,  // too small to move the band
       "Toolpath P1: depth passes of step 1e-12 cannot go down from 1e+06 to the final depth "
       "-0.1"},
      {0, 9e-6,  // 11112 passes: more than any toolpath may take
       "Toolpath P1: depth passes of step 9e-06 cannot go down from 0 to the final depth -0.1"},
      {0, 5e-324,
       "Toolpath P1: depth passes of step 4.94066e-324 cannot go down from 0 to the final depth "
       "-0.1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    host = reference_host::MemoryHost{};
    reference_host::InstallHost(host);
    ctx->settings.ZD = row.ZD;
    ctx->tool.passStep = row.step;
    EXPECT_EQ(Run({Line(0, 0, -0.1)}), 0);
    EXPECT_THAT(host.messages, ElementsAre(row.message));
    // No rewind at all: the step is refused before the first pass.
    EXPECT_EQ(host.counts.rewindPcr, 0);
  }
}

TEST_F(DepthPassTest, InterpolationFollowsTheSegmentInXAndY) {
  const double a[3] = {0, 0.01, 0.01};
  const double b[3] = {0.03, -0.02, -0.05};
  // The third value is an input, the height to cut at; the call fills in the other two. The height
  // falls by 0.04 of 0.06, two thirds of the way, so X is 0.02 and Y is 0.01 - 0.02 = -0.01.
  double out[3] = {0, 0, -0.03};
  InterpolateAtZ(a, b, out);
  EXPECT_DOUBLE_EQ(out[0], 0.02);
  EXPECT_DOUBLE_EQ(out[1], -0.01);
  EXPECT_DOUBLE_EQ(out[2], -0.03);

  // Points that rounding left at one height give the end point, never a division by zero.
  const double level[3] = {0.03, -0.02, 0.01};
  InterpolateAtZ(a, level, out);
  EXPECT_DOUBLE_EQ(out[0], 0.03);
  EXPECT_DOUBLE_EQ(out[1], -0.02);
}

}  // namespace
}  // namespace usipost
