// The sink: output files and their bookkeeping, the raw write with the block counters and the
// report of a failed write.
#include <memory>
#include <string>
#include <vector>

#include "module/output/output_file.h"
#include "support/host_fixture.h"
#include "support/output_file_fixture.h"

namespace usipost::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The first call stops at obtaining the file and never reaches the open. The second obtains one
// and fails to open it, and the third succeeds. A failed call leaves fileOpen at 0, so the next
// can simply try again.
TEST_F(OutputFileTest, FileThatCannotBeObtainedOrOpenedFailsSilently) {
  host.faults.getFileOut = 1;
  host.faults.openFileOut = 1;  // the first open is that of the second file obtained
  EXPECT_EQ(OpenOutputFile(*ctx), 0);
  EXPECT_EQ(ctx->walk.fileOpen, 0);
  EXPECT_EQ(OpenOutputFile(*ctx), 0);
  EXPECT_EQ(ctx->walk.fileOpen, 0);
  EXPECT_EQ(OpenOutputFile(*ctx), 1);
  EXPECT_EQ(ctx->walk.fileOpen, 1);
  EXPECT_THAT(host.messages, IsEmpty());
}

// The second pass closes with no file open: the counters move on as before, yet the host sees one
// close in total.
TEST_F(OutputFileTest, CloseDoesTheBookkeepingWithOrWithoutAnOpenFile) {
  ctx->settings.Nmin = 5;
  ctx->settings.Pincr = 10;
  ASSERT_EQ(OpenOutputFile(*ctx), 1);
  for (bool fileWasOpen : {true, false}) {
    const int program = ctx->counters.programNumber;
    // Values unlike the reset ones are put back on each pass, otherwise the second pass would find
    // the counters already reset.
    ctx->counters.blockNumber = 42;
    ctx->counters.blockRepeat = 2;
    ctx->counters.blocksInFile = 9;
    CloseOutputFile(*ctx);
    EXPECT_EQ(ctx->walk.fileOpen, 0);
    EXPECT_EQ(ctx->counters.programNumber, program + 10) << fileWasOpen;
    EXPECT_EQ(ctx->counters.blockNumber, 5);
    EXPECT_EQ(ctx->counters.blockRepeat, 0);
    EXPECT_EQ(ctx->counters.blocksInFile, 0);
  }
  EXPECT_EQ(host.counts.closeFileOut, 1);
  EXPECT_TRUE(host.files[0].closed);
}

// The block number before each of seven writes, for Nrep and Nincr (Nmin 1).
TEST_F(OutputFileTest, BlockNumberStepsAfterEveryNrepWrites) {
  // With Nrep 3 and Nincr 10, three writes share number 1, three share 11 and the seventh gets 21.
  // Nrep 0 steps after each write, just as 1 does.
  struct Row {
    int nrep, nincr;
    std::vector<int> numbers;
  } rows[] = {
      {0, 1, {1, 2, 3, 4, 5, 6, 7}},
      {1, 1, {1, 2, 3, 4, 5, 6, 7}},
      {3, 10, {1, 1, 1, 11, 11, 11, 21}},
      {2, 5, {1, 1, 6, 6, 11, 11, 16}},
  };
  ASSERT_EQ(OpenOutputFile(*ctx), 1);
  for (const Row& row : rows) {
    ctx->settings.Nrep = row.nrep;
    ctx->settings.Nincr = row.nincr;
    ctx->counters.blockNumber = 1;
    // The rows share one open file. Seven writes at Nrep 3 end one write into a group, and that
    // remainder would shift the next row's steps.
    ctx->counters.blockRepeat = 0;
    ctx->counters.blocksInFile = 0;
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
      seen.push_back(ctx->counters.blockNumber);
      // The data holds zero bytes, so its length of 13 is passed and cannot be found by a string
      // scan.
      ASSERT_EQ(WriteOutput(*ctx, "\x14\0\0\0\0\0\0\0\0\0\0\0\0", 13), 1);
    }
    EXPECT_EQ(seen, row.numbers) << "Nrep " << row.nrep;
    EXPECT_EQ(ctx->counters.blocksInFile, 7);
  }
}

// A zero or negative length counts as success, but the host is not called and the block number
// stays at 1.
TEST_F(OutputFileTest, EmptyWriteWritesAndCountsNothing) {
  ASSERT_EQ(OpenOutputFile(*ctx), 1);
  EXPECT_EQ(WriteOutput(*ctx, "X", 0), 1);
  EXPECT_EQ(WriteOutput(*ctx, "X", -3), 1);
  EXPECT_EQ(host.counts.writeFileOut, 0);
  EXPECT_EQ(ctx->counters.blocksInFile, 0);
  EXPECT_EQ(ctx->counters.blockNumber, 1);
}

TEST_F(OutputFileTest, FailedWriteReportsTheTextAndKeepsTheCounters) {
  ASSERT_EQ(OpenOutputFile(*ctx), 1);
  ctx->counters.programNumber = 4;
  ASSERT_EQ(WriteOutput(*ctx, "AB", 2), 1);
  // The host counts writes from its start, including the good one above, so 2 makes the very next
  // write fail.
  host.faults.writeFileOut = 2;
  // The length bounds the quoted text too: 4 gives "CDEF" without the rest of the literal. The
  // counters keep what the one good write left, one block and number 2.
  EXPECT_EQ(WriteOutput(*ctx, "CDEF-not-part-of-it", 4), 0);
  EXPECT_EQ(ctx->counters.blocksInFile, 1);
  EXPECT_EQ(ctx->counters.blockNumber, 2);
  EXPECT_EQ(ctx->counters.blockRepeat, 0);
  EXPECT_THAT(host.messages,
              ElementsAre("Write failure on \"CDEF\" (program 4, 1 blocks in the file)"));
}

// The opening words and quote take 18 characters, so with 2000 more the message runs far past its
// limit of 511.
TEST_F(OutputFileTest, FailedLongWriteIsReportedCut) {
  ASSERT_EQ(OpenOutputFile(*ctx), 1);
  host.faults.writeFileOut = 1;
  const std::string data(2000, 'Q');
  EXPECT_EQ(WriteOutput(*ctx, data.data(), static_cast<int>(data.size())), 0);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].size(), 511u);
  EXPECT_EQ(host.messages[0].substr(0, 20), "Write failure on \"QQ");
}

}  // namespace
}  // namespace usipost::testing
