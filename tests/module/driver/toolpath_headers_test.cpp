// Block-list runs and the header records of the three toolpath header writers.
#include <cstring>
#include <string>
#include <vector>

#include "module/driver/toolpath_headers.h"
#include "support/export_setup.h"
#include "support/output_file_fixture.h"

namespace usipost::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Numbering is on before the call and on again after it, yet no line carries a number: the list
// suspends automatic numbering only for its own run. The lines still count as blocks of the file.
TEST_F(OutputFileTest, BlockListRunsItsLinesInOrderWithoutAutomaticNumbers) {
  ASSERT_EQ(OpenOutputFile(*ctx), 1);
  ctx->settings.NwithBl = 1;
  // snprintf turns the doubled percent into one, so the setting holds "N%d ", a usable number
  // format that would show in the output if numbering stayed on.
  std::snprintf(ctx->settings.Nszf, sizeof ctx->settings.Nszf, "N%%d ");
  SetLines(ctx->settings.HeadLay, {"ONE", "TWO", "THREE"});
  EXPECT_EQ(RunBlockList(*ctx, ctx->settings.HeadLay), 1);
  EXPECT_EQ(ctx->settings.NwithBl, 1);
  EXPECT_EQ(host.files[0].bytes, "ONE\nTWO\nTHREE\n");
  EXPECT_EQ(ctx->counters.blocksInFile, 3);

  // An empty list is a success without a write, so the count stays at the 3 of the run before.
  SetLines(ctx->settings.HeadLay, {});
  EXPECT_EQ(RunBlockList(*ctx, ctx->settings.HeadLay), 1);
  EXPECT_EQ(host.counts.writeFileOut, 3);
}

// The second write fails: its attempt is counted, the third line is never tried, and the numbering
// setting is back at 1 on this path too.
TEST_F(OutputFileTest, BlockListStopsAtTheFirstFailingLine) {
  ASSERT_EQ(OpenOutputFile(*ctx), 1);
  ctx->settings.NwithBl = 1;
  SetLines(ctx->settings.EndLay, {"ONE", "TWO", "THREE"});
  host.faults.writeFileOut = 2;
  EXPECT_EQ(RunBlockList(*ctx, ctx->settings.EndLay), 0);
  EXPECT_EQ(ctx->settings.NwithBl, 1);
  EXPECT_EQ(host.files[0].bytes, "ONE\n");
  EXPECT_EQ(host.counts.writeFileOut, 2);
}

// Header writers: their list line, then the header records, each one write.
class HeaderRowsTest : public OutputFileTest {
 protected:
  void SetUp() override {
    OutputFileTest::SetUp();
    ASSERT_EQ(OpenOutputFile(*ctx), 1);
    // Minimum X, Y, Z, then maximum X, Y, Z; the records carry them times 1000. The Z range -0.125
    // to 0.0625 sticks out of the band [-0.1, 0] at both ends, so a clamped box differs from an
    // unclamped one in both Z values.
    const ExtentBox box = {{0.5, 0.25, -0.125, 1.5, 2.0, 0.0625}};
    ctx->extents.toolpathBox.box = ctx->extents.layerBox.box = ctx->extents.jobBox.box = box;
    ctx->settings.ZD = 0;
    ctx->settings.ZF = -0.1;
    ctx->tool.deepestZMachine = -3;
    ctx->derived.clearanceZ = 2;
    ctx->tool.toolNumber = 7;
    // A different text for each list, so that the first write tells which writer ran.
    SetLines(ctx->settings.HeadPcr, {"HP"});
    SetLines(ctx->settings.HeadLayPcr, {"HLP"});
    SetLines(ctx->settings.HeadTotPcr, {"HTP"});
  }
  std::vector<std::string> Writes() {
    std::vector<std::string> out;
    // A write of 13 bytes is taken for a record, a code byte and three floats; the list lines here
    // are shorter and stay text.
    for (const std::string& w : host.files[0].writes) out.push_back(w.size() == 13 ? Hex(w) : w);
    return out;
  }
};

const char* const kRow2 = "00 00 00 00 00 00 00 00 00 00 00 00 00";
const char* const kRow6 = "03 00 00 40 40 00 00 00 40 00 00 00 00";  // 3, 2, 0
const char* const kRow7 = "04 00 00 E0 40 00 00 00 00 00 00 00 00";  // 7, 0, 0

TEST_F(HeaderRowsTest, ToolpathHeaderWritesEveryRowWithItsZClampedToTheBand) {
  ASSERT_EQ(WriteToolpathHeader(*ctx, OrganisationOf(0)), 1);
  EXPECT_THAT(Writes(), ElementsAre("HP\n", kRow2,
                                    "01 00 00 FA 43 00 00 7A 43 00 00 C8 C2",   // 500, 250, -100
                                    "01 00 80 BB 44 00 00 FA 44 00 00 00 00",   // 1500, 2000, 0
                                    "02 00 80 BB 44 00 00 FA 44 00 00 00 00",   // 1500, 2000, 0
                                    kRow6, kRow7));
  EXPECT_EQ(ctx->extents.toolpathBox.box.v[5], 0.0625);  // the clamp works on a copy
}

TEST_F(HeaderRowsTest, LayerAndJobHeadersWriteTheirBoxAsItIsForTheFirstToolpathOfTheFile) {
  for (int organisation : {1, 2}) {
    // Both organisations write into the same open file, so the earlier writes must go before the
    // next run is compared.
    host.files[0].writes.clear();
    ctx->walk.firstPcrInFile = 1;
    ASSERT_EQ(WriteToolpathHeader(*ctx, OrganisationOf(organisation)), 1);
    std::vector<std::string> w = Writes();
    ASSERT_EQ(w.size(), 7u);
    // The list line is skipped because it differs between the two organisations, while the six
    // records are the same.
    EXPECT_THAT(std::vector<std::string>(w.begin() + 1, w.end()),
                ElementsAre(kRow2,
                            "01 00 00 FA 43 00 00 7A 43 00 00 FA C2",   // 500, 250, -125
                            "01 00 80 BB 44 00 00 FA 44 00 00 7A 42",   // 1500, 2000, 62.5
                            "02 00 80 BB 44 00 00 FA 44 00 00 7A 42",   // 1500, 2000, 62.5
                            kRow6, kRow7));
  }
}

TEST_F(HeaderRowsTest, LaterToolpathsOfTheFileGetOnlyDepthsAndTool) {
  ctx->walk.firstPcrInFile = 0;
  ASSERT_EQ(WriteToolpathHeader(*ctx, OrganisationOf(1)), 1);
  ASSERT_EQ(WriteToolpathHeader(*ctx, OrganisationOf(2)), 1);
  EXPECT_THAT(Writes(), ElementsAre("HLP\n", kRow6, kRow7, "HTP\n", kRow6, kRow7));
}

TEST_F(HeaderRowsTest, ZOfTheToolpathHeaderBelowTheFinalDepthBecomesIt) {
  ctx->extents.toolpathBox.box.v[2] = -0.3;
  ctx->extents.toolpathBox.box.v[5] = -0.2;
  ASSERT_EQ(WriteToolpathHeader(*ctx, OrganisationOf(0)), 1);
  float minZ, maxZ;
  // Write 0 is the list line and write 1 record 0, so writes 2 and 3 hold the box minimum and
  // maximum. Z starts at byte 9, after the code byte and two 4-byte floats.
  std::memcpy(&minZ, host.files[0].writes[2].data() + 9, 4);
  std::memcpy(&maxZ, host.files[0].writes[3].data() + 9, 4);
  EXPECT_EQ(minZ, -100.0f);
  EXPECT_EQ(maxZ, -100.0f);
}

TEST_F(HeaderRowsTest, FailingListOrRecordStopsTheWriter) {
  host.faults.writeFileOut = 1;
  EXPECT_EQ(WriteToolpathHeader(*ctx, OrganisationOf(0)), 0);
  EXPECT_THAT(host.files[0].writes, IsEmpty());

  // The count runs on from the failed call above: call 2 is the list line, 3 is record 0, and 4,
  // the box minimum, fails.
  host.faults.writeFileOut = 4;  // the second header record of this run
  EXPECT_EQ(WriteToolpathHeader(*ctx, OrganisationOf(0)), 0);
  EXPECT_EQ(Writes().size(), 2u);  // the list line and record 0
}

}  // namespace
}  // namespace usipost::testing
