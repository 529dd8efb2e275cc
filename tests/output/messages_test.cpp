// Messages reach the host by level, are cut to the message buffer, and host-numbered messages use
// the host's format, or survive a host that has none.
#include <memory>
#include <string>

#include "output/messages.h"
#include "support/host_fixture.h"

namespace usipost::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets a context of its own on top of the host that HostTest sets up. Reports go in
// through that context, and what came of them is read back from host.messages, so the tests see
// the final text and not the steps in between.
class MessagesTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ctx->walk.job = memhost::JobHandle();
  }
  std::unique_ptr<ExportContext> ctx = std::make_unique<ExportContext>();
};

TEST_F(MessagesTest, LevelOneAlwaysLevelZeroOnlyWithWithMessage) {
  struct Row {
    int level, withMessage;
    bool delivered;
  } rows[] = {{1, 0, true}, {1, 1, true}, {0, 0, false}, {0, 1, true}};
  for (const Row& row : rows) {
    // The rows share one host, so a text left from the row before would break both ElementsAre and
    // IsEmpty.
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
  // The digits fill positions 505 to 514, so the cut falls among them: the kept text ends in
  // 012345. A cut one character off would show in the last digit as well as in the length.
  text.replace(505, 10, "0123456789");
  ReportMessage(*ctx, 1, "%s", text.c_str());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], text.substr(0, 511));
}

TEST_F(MessagesTest, HostMessageFormattedWithTheHostsText) {
  ReportHostMessage(*ctx, 1, "P1");
  // The range is passed twice because the text prints it twice, once as plain numbers and once as
  // T numbers.
  ReportHostMessage(*ctx, 5, "P2", "T9", 300, 0, 255, 0, 255);
  ReportHostMessage(*ctx, 55);
  EXPECT_THAT(host.messages,
              ElementsAre("Toolpath P1 cannot be opened",
                          "Toolpath P2, tool T9: tool number 300 outside [0, 255] (T0 to T255)",
                          memhost::MessageFormat(55)));
}

TEST_F(MessagesTest, HostMessagesAreLevelOne) {
  // With this setting a level 0 message would be dropped, so the one that arrives must have gone
  // out at level 1.
  ctx->settings.WithMessage = 0;
  ReportHostMessage(*ctx, 40, "P1", "T1");
  EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(MessagesTest, HostWithoutFormatStillHearsTheNumber) {
  host.nullMessageFormats = true;
  // The arguments are given although no format can take them; the fallback text carries the number
  // alone.
  ReportHostMessage(*ctx, 8, "text", 1, 2);
  EXPECT_THAT(host.messages, ElementsAre("Message 8"));
}

}  // namespace
}  // namespace usipost::testing
