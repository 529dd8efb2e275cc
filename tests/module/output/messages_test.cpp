// Messages reach the host by level, are cut to the message buffer, and host-numbered messages use
// the host's format, or survive a host that has none; each typed sender puts every argument where
// the format takes it.
#include <functional>
#include <memory>
#include <string>

#include "module/output/host_message_senders.h"
#include "module/output/host_message_table.h"
#include "module/output/messages.h"
#include "support/host_fixture.h"

namespace usipost::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets its own context on the heap, tied to the in-memory host whose recorded messages
// it then reads back.
class MessagesTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The senders receive just the context, so the job handle has to be in it before a test
    // reports anything.
    ctx->walk.job = reference_host::JobHandle();
  }
  std::unique_ptr<ExportContext> ctx = std::make_unique<ExportContext>();
};

// Level 1 arrives with WithMessage at 0 or 1, while level 0 needs it at 1.
TEST_F(MessagesTest, LevelOneAlwaysLevelZeroOnlyWithWithMessage) {
  struct Row {
    int level, withMessage;
    bool delivered;
  } rows[] = {{1, 0, true}, {1, 1, true}, {0, 0, false}, {0, 1, true}};
  for (const Row& row : rows) {
    // The host keeps adding to its list, and ElementsAre wants exactly one entry, so a leftover
    // from the previous row would fail this one.
    host.messages.clear();
    ctx->settings.WithMessage = row.withMessage;
    ReportMessage(*ctx, row.level, "Data %d is skiped", 7);
    if (row.delivered) {
      EXPECT_THAT(host.messages, ElementsAre("Data 7 is skiped")) << row.level << row.withMessage;
    } else {
      EXPECT_THAT(host.messages, IsEmpty()) << row.level << row.withMessage;
    }
  }
}

TEST_F(MessagesTest, LongTextIsCutTo511Characters) {
  std::string text(600, 'x');
  // The digits sit at positions 505 to 514, so a cut at 511 keeps "012345" and drops "6789". With
  // a plain run of x only the length would show where the cut fell.
  text.replace(505, 10, "0123456789");
  // The long text goes in as an argument of a two-character format, so the limit is tested on the
  // formatted result.
  ReportMessage(*ctx, 1, "%s", text.c_str());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], text.substr(0, 511));
}

// The first message needs the toolpath name filled in; the second takes no argument and must equal
// the host's format unchanged.
TEST_F(MessagesTest, HostMessageFormattedWithTheHostsText) {
  ReportToolpathNotOpened(*ctx, "P1");
  ReportZgNegative(*ctx);
  EXPECT_THAT(host.messages,
              ElementsAre("Toolpath P1 cannot be opened", reference_host::MessageFormat(kZgNegative)));
}

// WithMessage 0 holds back level 0, so a message that still arrives was sent at level 1.
TEST_F(MessagesTest, HostMessagesAreLevelOne) {
  ctx->settings.WithMessage = 0;
  ReportUnknownTool(*ctx, "P1", "T1");
  EXPECT_EQ(host.messages.size(), 1u);
}

// With no format to fill, the message falls back to its number and the argument "text" does not
// appear.
TEST_F(MessagesTest, HostWithoutFormatStillHearsTheNumber) {
  host.nullMessageFormats = true;
  ReportWriteFailure(*ctx, "text");
  EXPECT_THAT(host.messages, ElementsAre("Message 8"));
}

// Senders whose arguments share a kind, where only the order tells them apart.
TEST_F(MessagesTest, EachArgumentLandsWhereTheFormatTakesIt) {
  // The senders have different parameter lists, so each row wraps its call in a function that
  // takes just the context.
  struct Row {
    std::function<void(ExportContext&)> send;
    const char* text;
  } rows[] = {
      {[](ExportContext& c) { ReportToolpathMissing(c, 3, 1); }, "Toolpath 3 of layer 1 is missing"},
      {[](ExportContext& c) { ReportToolpathOutsideMachine(c, "P1", "X- "); },
       "Toolpath P1 is outside the machine travel: X- "},
      {[](ExportContext& c) { ReportToolpathError(c, "P1", ToolpathFault::kCannotRewind); },
       "Toolpath P1: Can't rewind"},
      {[](ExportContext& c) { ReportToolpathError(c, "P1", ToolpathFault::kConicalInversion); },
       "Toolpath P1: Conical inversion"},
      {[](ExportContext& c) { ReportCylinderSectionsTooClose(c, 1, 0.5, 0.75, 1.0); },
       "Cylinder sections too close: Y 0.500000 and Y 0.750000 (at least 1.000000 apart)"},
      {[](ExportContext& c) { ReportToolNumberOutOfRange(c, "P2", "T9", 300, 1, 255); },
       "Toolpath P2, tool T9: tool number 300 outside [1, 255] (T1 to T255)"},
      {[](ExportContext& c) { ReportCorrectorOutOfRange(c, "P2", "T9", 40, 1, 32); },
       "Toolpath P2, tool T9: corrector 40 outside [1, 32]"},
      {[](ExportContext& c) { ReportToolNotSaved(c, "P2", "T9"); },
       "Toolpath P2: tool T9 could not be stored in the tool database"},
      {[](ExportContext& c) {
         // This sender reads the program number and block count from the context, not from its
         // arguments, so they are set before the call. The rows share one context and the values
         // stay set, but no later row prints them.
         c.counters.programNumber = 12;
         c.counters.blocksInFile = 7;
         ReportWriteFailure(c, "G0 X1");
       },
       "Write failure on \"G0 X1\" (program 12, 7 blocks in the file)"},
      {[](ExportContext& c) { ReportNoUsableToolCopy(c, "P2", "T9"); },
       "Toolpath P2: tool T9 has no usable copy left"},
      {[](ExportContext& c) { ReportCylinderDiameterTooSmall(c, "P3", 1.5, 2.0); },
       "Toolpath P3: cylinder diameter 1.500000 below the minimum 2.000000"},
      {[](ExportContext& c) { ReportFramePointsOffAngleZero(c, 0); },
       "The axis frame points must lie where the X angle is zero"},
      {[](ExportContext& c) { ReportFramePointsApartAlongAxis(c, 2); },
       "The first and third axis frame points differ along Z"},
      {[](ExportContext& c) { ReportUnknownTool(c, "P2", "T9"); },
       "Toolpath P2: tool T9 is unknown to the tool database"},
  };
  for (const Row& row : rows) {
    host.messages.clear();
    row.send(*ctx);
    EXPECT_THAT(host.messages, ElementsAre(row.text));
  }
}

}  // namespace
}  // namespace usipost::testing
