// The tool record as the tool codes read it: dimensions, profile steps and the two texts.
#include <gtest/gtest.h>

#include <cstring>

#include "module/blocks/tool_accessors.h"

namespace usipost {
namespace {

// Fills all 20 steps whatever the count, with values that are never zero (step d holds 1 + d and
// 100 + d), so a 0.0 read back shows the step was refused.
TOutil ToolWithSteps(int count) {
  TOutil t{};
  t.toolStepCount = count;
  for (int d = 0; d < 20; ++d) t.toolSteps[d] = {1.0 + d, 100.0 + d};
  return t;
}

TEST(ToolSteps, OnlyValidStepsAreRead) {
  struct Row {
    int count, d;
    double z, r;
  };
  // With a count of 25, step 19 still reads 20.0 and 119.0, but step 20 lies past the array
  // although below the count.
  const Row rows[] = {
      {3, 0, 1.0, 100.0}, {3, 2, 3.0, 102.0}, {3, 3, 0.0, 0.0},   {3, -1, 0.0, 0.0},
      {25, 19, 20.0, 119.0}, {25, 20, 0.0, 0.0}, {0, 0, 0.0, 0.0},  // at most 20 steps
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.count << " " << row.d);
    const TOutil t = ToolWithSteps(row.count);
    EXPECT_EQ(ToolStepZ(t, row.d), row.z);
    EXPECT_EQ(ToolStepR(t, row.d), row.r);
  }
}

TEST(ToolDimensions, ScaledForPrinting) {
  TOutil t{};
  t.kind = 3;
  t.dim0 = 0.006;
  t.angle1 = 0.5;
  t.dim2 = 0.002;
  t.dim3 = -0.25;
  int kind = 0;
  double d0 = 0, a1 = 0, d2 = 0, d3 = 0;
  // Lengths come back times 1000, sign kept, and the angle goes from radians to degrees: 0.5 gives
  // about 28.65.
  EXPECT_EQ(ReadToolDimensions(t, &kind, &d0, &a1, &d2, &d3), 1);
  EXPECT_EQ(kind, 3);
  EXPECT_DOUBLE_EQ(d0, 6.0);
  EXPECT_DOUBLE_EQ(a1, 0.5 * 57.29577951);
  EXPECT_DOUBLE_EQ(d2, 2.0);
  EXPECT_DOUBLE_EQ(d3, -250.0);
}

TEST(ToolTexts, EndAtTheirTerminatorOrAfter64Characters) {
  TOutil t{};
  std::memset(t.reference, 'R', sizeof t.reference);  // no terminator of its own
  // Nine bytes take in the inner terminator and the leftover "junk", which must not show in the
  // text.
  std::memcpy(t.supplier, "ACME\0junk", 9);
  const ToolText reference = ToolReferenceText(t);
  EXPECT_EQ(std::strlen(reference.text), 64u);
  EXPECT_EQ(reference.text[63], 'R');
  EXPECT_STREQ(ToolSupplierText(t).text, "ACME");
}

}  // namespace
}  // namespace usipost
