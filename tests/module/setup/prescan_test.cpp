// The pre-scan: one tool-table entry per toolpath whose tool the database knows, in job order.
#include "module/setup/prescan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numbers>

#include "support/host_fixture.h"
#include "support/setup_context.h"

namespace usipost {
namespace {

using testing::HostTest;
using testing::Layer;
using testing::Line;
using testing::Toolpath;

// Runs PrescanJob on a fresh context against an in-memory host and reads back the tool table it
// leaves behind. Each test fills the host's tool database and job layers first, because the scan
// takes everything from there. A toolpath gets an entry when it opens and its tool is known, so
// entry numbers can fall behind toolpath numbers. The table stops growing at 50 entries, while the
// remaining toolpaths are still opened and closed.
class PrescanTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ctx = test_support::NewSetupContext();
    ctx->tool.toolTableCount = 7;  // a stale count the pre-scan must reset
  }
  std::unique_ptr<ExportContext> ctx;
};

TEST_F(PrescanTest, JobWithoutLayersGivesAnEmptyTable) {
  PrescanJob(*ctx);
  EXPECT_EQ(ctx->tool.toolTableCount, 0);
}

TEST_F(PrescanTest, EntryCarriesRoundedAngleDimensionAndDepthOfItsToolpath) {
  TOutil conical = reference_host::MakeTool(3, 3);
  conical.angle1 = std::numbers::pi / 4;
  conical.dim2 = 0.0125;
  TOutil odd = reference_host::MakeTool(4, 4);
  // Angles are stored in degrees rounded to three decimals, so 7.07355 becomes 7.074.
  odd.angle1 = 0.12345678;  // 7.0735524... degrees
  host.tools = {{"V45", conical}, {"ODD", odd}};
  // The highest Z here is -0.002, not the deepest -0.004, so the depth must come out as 0.002. The
  // next toolpath peaks above zero, at 0.003.
  reference_host::MemToolpath below = Toolpath({Line(0, 0, -0.002), Line(0.01, 0, -0.004)}, "A", "V45");
  reference_host::MemToolpath above = Toolpath({Line(0, 0, 0.003), Line(0, 0, -0.01)}, "B", "ODD");
  host.job.layers = {Layer({below}), Layer({above})};

  PrescanJob(*ctx);

  // A shorter table ends the test here, before entries that were not filled are read.
  ASSERT_EQ(ctx->tool.toolTableCount, 2);
  EXPECT_DOUBLE_EQ(ctx->tool.toolTable[0].angle, 45.0);
  EXPECT_DOUBLE_EQ(ctx->tool.toolTable[0].dim, 0.0125);
  EXPECT_DOUBLE_EQ(ctx->tool.toolTable[0].depth, 0.002);  // |highest Z|
  EXPECT_DOUBLE_EQ(ctx->tool.toolTable[1].angle, 7.074);
  EXPECT_DOUBLE_EQ(ctx->tool.toolTable[1].depth, 0.003);
}

TEST_F(PrescanTest, SkipsUnknownToolsAndToolpathsThatDoNotOpen) {
  host.tools = {{"TOOL", reference_host::MakeTool()}};
  host.job.layers = {Layer({Toolpath({Line(0, 0, -0.001)}, "A"),
                            Toolpath({Line(0, 0, -0.002)}, "B", "NOT IN DATABASE"),
                            Toolpath({Line(0, 0, -0.003)}, "C"),  // does not open
                            Toolpath({Line(0, 0, -0.004)}, "D")})};
  // The third open fails, which is toolpath C, so D takes entry 1 directly after A.
  host.faults.openPcr = 3;
  PrescanJob(*ctx);
  ASSERT_EQ(ctx->tool.toolTableCount, 2);
  EXPECT_DOUBLE_EQ(ctx->tool.toolTable[0].depth, 0.001);
  EXPECT_DOUBLE_EQ(ctx->tool.toolTable[1].depth, 0.004);
  // A, B and D are closed. B counts although its unknown tool gives no entry, and C does not
  // because it never opened.
  EXPECT_EQ(host.counts.closePcr, 3);
}

TEST_F(PrescanTest, SameToolOnFiftyOneToolpathsFillsFiftyEntries) {
  host.tools = {{"TOOL", reference_host::MakeTool()}};
  reference_host::MemLayer layer;
  for (int i = 0; i < 51; ++i) layer.toolpaths.push_back(Toolpath({Line(0, 0, -0.001 * i)}));
  host.job.layers = {layer};
  PrescanJob(*ctx);
  EXPECT_EQ(ctx->tool.toolTableCount, 50);
  EXPECT_EQ(host.counts.openPcr, 51);  // the 51st still opens and closes
  EXPECT_EQ(host.counts.closePcr, 51);
}

TEST_F(PrescanTest, ToolpathWithoutExtentGetsDepthZero) {
  host.tools = {{"TOOL", reference_host::MakeTool()}};
  reference_host::MemToolpath unknown = Toolpath({Line(0, 0, -0.005)}, "B");
  // The line still reaches -0.005, so a depth of 0 shows that the moves are not searched in place
  // of the extent.
  unknown.hasExtent = false;
  host.job.layers = {Layer({Toolpath({Line(0, 0, 0.004)}, "A"), unknown})};
  PrescanJob(*ctx);
  ASSERT_EQ(ctx->tool.toolTableCount, 2);
  EXPECT_DOUBLE_EQ(ctx->tool.toolTable[0].depth, 0.004);
  EXPECT_DOUBLE_EQ(ctx->tool.toolTable[1].depth, 0.0);  // not the previous toolpath's depth
}

}  // namespace
}  // namespace usipost
