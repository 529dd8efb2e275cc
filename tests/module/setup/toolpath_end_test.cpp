// Toolpath end: the length cut is booked into the copy in use and the record stored back.
#include "module/setup/toolpath_end.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "module/setup/toolpath_start.h"
#include "support/host_fixture.h"
#include "support/setup_context.h"

namespace usipost {
namespace {

using ::testing::ElementsAre;
using testing::HostTest;
using testing::Layer;
using testing::Line;
using testing::Toolpath;

// Checks that the length cut by a toolpath is added to the used length of one tool copy and saved
// to the host's tool database. CutAndEnd runs the needed order: start the toolpath, which loads
// the record and picks the copy, set the cut length, end it, then close it. The context lives
// through a whole test, so a second toolpath shows what the first one left in the context and the
// database.
class ToolpathEndTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ctx = test_support::NewSetupContext();
    host.job.layers = {Layer({Toolpath({Line(0, 0, -0.01)}, "P1"),
                              Toolpath({Line(0, 0, -0.01)}, "P2")})};
  }
  void TearDown() override {
    // CutAndEnd has normally closed the toolpath already, so this must also work with none open.
    // It comes before the base TearDown, which checks the host for leftovers.
    CloseToolpath(*ctx);
    HostTest::TearDown();
  }

  // Starts toolpath `index`, lets it cut `length` and ends it; the result of EndToolpath.
  int CutAndEnd(int index, double length) {
    ctx->walk.pcrIndex = index;
    EXPECT_EQ(StartToolpath(*ctx, reference_host::LayerHandle(0)), 1);
    // No moves are run here, so the length is set by hand between start and end.
    ctx->tool.feedLength = length;
    const int result = EndToolpath(*ctx);
    CloseToolpath(*ctx);
    return result;
  }

  std::unique_ptr<ExportContext> ctx;
};

TEST_F(ToolpathEndTest, TwoToolpathsBookTheirWearOnOneTool) {
  TOutil tool = reference_host::MakeTool(4, 4);
  tool.copyUsed[0] = 1.0;
  host.tools["TOOL"] = tool;
  EXPECT_EQ(CutAndEnd(0, 0.25), 1);
  EXPECT_DOUBLE_EQ(host.tools["TOOL"].copyUsed[0], 1.25);
  EXPECT_EQ(ctx->tool.feedLength, 0.0);
  EXPECT_EQ(CutAndEnd(1, 0.5), 1);  // starts from the record the first toolpath stored
  EXPECT_DOUBLE_EQ(host.tools["TOOL"].copyUsed[0], 1.75);
  EXPECT_EQ(host.counts.toolSave, 2);
}

TEST_F(ToolpathEndTest, WearGoesToTheCopyThatLifeControlPicked) {
  TOutil tool = reference_host::MakeTool(4, 4);
  tool.copyLife[0] = 1.0, tool.copyUsed[0] = 1.0;  // worn out
  // Copy 1 still has life left at the start, so it is picked. The end books the full 0.2 on top of
  // 0.9, and the 1.1 may exceed the life of 1.0.
  tool.copyT[1] = 5, tool.copyLife[1] = 1.0, tool.copyUsed[1] = 0.9;
  host.tools["TOOL"] = tool;
  // Without life control copy 0 would be taken despite its wear.
  ctx->settings.Lusictrl = 1;
  EXPECT_EQ(CutAndEnd(0, 0.2), 1);
  EXPECT_DOUBLE_EQ(host.tools["TOOL"].copyUsed[0], 1.0);
  EXPECT_DOUBLE_EQ(host.tools["TOOL"].copyUsed[1], 1.1);
  EXPECT_EQ(ctx->tool.toolNumber, 5);
}

TEST_F(ToolpathEndTest, FailedSaveReportsAndHasAlreadyBookedTheLength) {
  host.tools["TOOL"] = reference_host::MakeTool(4, 4);
  host.faults.toolSave = 1;
  EXPECT_EQ(CutAndEnd(0, 0.3), 0);
  EXPECT_THAT(host.messages,
              ElementsAre("Toolpath P1: tool TOOL could not be stored in the tool database"));
  EXPECT_EQ(ctx->tool.feedLength, 0.0);
  // The record in the context holds the new wear while the database keeps the old value, so the
  // two differ after a failed save.
  EXPECT_DOUBLE_EQ(ctx->tool.toolRecord.copyUsed[0], 0.3);
  EXPECT_DOUBLE_EQ(host.tools["TOOL"].copyUsed[0], 0.0);
}

}  // namespace
}  // namespace usipost
