// How a program is cut into toolpaths: each T word starts one named after its tool, the comment
// just before it names it, layers per tool on request; and the counts of the summary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gcode_import_run.h"

namespace usipost {
namespace {

using test_support::Import;
using test_support::RecordText;

// "layer/name/tool: records" for every toolpath.
std::vector<std::string> Toolpaths(const reference_host::MemJob& job) {
  std::vector<std::string> out;
  for (size_t l = 0; l < job.layers.size(); ++l) {
    for (const reference_host::MemToolpath& t : job.layers[l].toolpaths) {
      std::string text = std::to_string(l) + "/" + t.name + "/" + t.toolName + ":";
      for (const reference_host::MemRecord& r : t.records) text += " " + RecordText(r) + ";";
      out.push_back(text);
    }
  }
  return out;
}

// The tool changes at M6; a T word alone selects the tool the next M6 puts in.
constexpr const char* kTwoTools =
    "(PROGRAM HEADER)\n"
    "(Roughing)\n"
    "T1 M6\n"
    "T2\n"  // preselected: the cuts below are still T1's
    "G0 X0 Y0 Z5\n"
    "(not a name: in the middle of a toolpath)\n"
    "G1 Z-1\n"
    "(Finishing 6 mm)\n"
    "M5 (spindle off: an inline comment names nothing)\n"
    "T2 M6\n"
    "(after the change: names nothing)\n"
    "G4 P1 (dwell)\n"
    "G0 X1 Y1 Z5\n"
    "T3\n"
    "M6\n"  // alone: the last T word
    "G1 Z-2\n";

TEST(Toolpaths, EachToolChangeStartsAToolpathNamedByTheCommentBeforeIt) {
  const test_support::ImportRun run = Import(kTwoTools);
  ASSERT_TRUE(run.ok) << run.error.message;
  EXPECT_THAT(Toolpaths(run.job), ::testing::ElementsAre("0/Roughing/T1: rapid 0 0 5; line 0 0 -1;",
                                                         "0/Finishing 6 mm/T2: rapid 1 1 5;",
                                                         "0/T3 line 16/T3: line 1 1 -2;"));
  EXPECT_EQ(run.counts.toolpaths, 3);
  EXPECT_EQ(run.counts.layers, 1);
}

TEST(Toolpaths, LayerPerToolPutsEachToolpathInALayerOfItsOwn) {
  gcode::ImportOptions options;
  options.layerPerTool = true;
  const test_support::ImportRun run = Import(kTwoTools, options);
  ASSERT_TRUE(run.ok) << run.error.message;
  EXPECT_THAT(Toolpaths(run.job), ::testing::ElementsAre("0/Roughing/T1: rapid 0 0 5; line 0 0 -1;",
                                                         "1/Finishing 6 mm/T2: rapid 1 1 5;",
                                                         "2/T3 line 16/T3: line 1 1 -2;"));
  EXPECT_EQ(run.counts.layers, 3);
}

TEST(Toolpaths, WithoutM6TheTWordChangesTheTool) {
  const test_support::ImportRun run =
      Import("T4 (Drill)\nG0 X0 Y0 Z5\nT5\nG1 Z-1\n(on its own line)\nT6\nG1 Z-2\n");
  ASSERT_TRUE(run.ok) << run.error.message;
  EXPECT_THAT(Toolpaths(run.job),
              ::testing::ElementsAre("0/Drill/T4: rapid 0 0 5;", "0/T5 line 4/T5: line 0 0 -1;",
                                     "0/on its own line/T6: line 0 0 -2;"));
}

TEST(Toolpaths, ATWordBeforeTheFirstM6KeepsItsNameThroughTheChange) {
  const test_support::ImportRun run =
      Import("(Roughing)\nT1\nM6\nG0 X0 Y0 Z5\nT2\nG1 Z-1\nM6\nG1 Z-2\n");
  ASSERT_TRUE(run.ok) << run.error.message;
  EXPECT_THAT(Toolpaths(run.job),
              ::testing::ElementsAre("0/Roughing/T1: rapid 0 0 5; line 0 0 -1;",
                                     "0/T2 line 8/T2: line 0 0 -2;"));
}

TEST(Toolpaths, MovesBeforeAnyToolGoToToolZero) {
  const test_support::ImportRun run = Import("G0 X0 Y0 Z1 ; start\nG1 Z0\n");
  ASSERT_TRUE(run.ok) << run.error.message;
  EXPECT_THAT(Toolpaths(run.job), ::testing::ElementsAre("0/start/T0: rapid 0 0 1; line 0 0 0;"));
}

TEST(Toolpaths, LongCommentsAreCutAtACharacterBoundary) {
  // 62 ASCII characters, then a two-byte character that does not fit in 63 bytes.
  const std::string comment = std::string(62, 'a') + "\xC3\xA9" + "tail";
  const test_support::ImportRun run = Import("(" + comment + ")\nG0 X0 Y0 Z0\n");
  ASSERT_TRUE(run.ok) << run.error.message;
  EXPECT_EQ(run.job.layers[0].toolpaths[0].name, std::string(62, 'a'));
}

// A ";" comment may hold what a "(" comment cannot; as a name each such byte, and a tab, is
// replaced so that the name cannot end a block or a comment of the program it is printed in.
TEST(Toolpaths, NamesFromCommentsHoldNoByteThatEndsABlockOrAComment) {
  const test_support::ImportRun run = Import("; Pocket (rough); M3\tfast \xe9\nG0 X0 Y0 Z0\n");
  ASSERT_TRUE(run.ok) << run.error.message;
  EXPECT_EQ(run.job.layers[0].toolpaths[0].name, "Pocket _rough__ M3_fast \xe9");
}

TEST(Toolpaths, SummaryCounts) {
  const test_support::ImportRun run = Import(
      "G0 X10 Y0 Z0\n"
      "G3 I-10\n"                   // full circle: one arc split in two records
      "G3 X-10 Y0 Z-1 I-10 J0\n"    // helical: lines
      "G18 G2 X-10 Z-3 I0 K-1\n"    // XZ plane: lines
      "G17 G81 X0 Y0 Z-5 R1\nX5\n"  // two holes
      "G80\nG53 G0 Z0\n"            // left out
      "M30\n");
  ASSERT_TRUE(run.ok) << run.error.message;
  EXPECT_EQ(run.counts.arcsSplit, 1);
  EXPECT_EQ(run.counts.arcsAsLines, 2);
  EXPECT_EQ(run.counts.records[3], 2);
  EXPECT_EQ(run.counts.records[1], run.counts.arcLines + 2);  // and the two drilling feeds
  EXPECT_EQ(run.counts.holes, 2);
  EXPECT_EQ(run.counts.machinePlaceMoves, 1);
  EXPECT_EQ(run.counts.endLine, 9);
  EXPECT_EQ(run.counts.lines, 9);
}

}  // namespace
}  // namespace usipost
