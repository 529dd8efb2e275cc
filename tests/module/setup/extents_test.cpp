// Extents: the boxes the host reports, mapped into the machine frame, united over layers and the
// job, and kept in their four forms.
#include "module/setup/extents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/host_fixture.h"
#include "support/setup_context.h"

namespace usipost {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::HostTest;
using testing::Layer;
using testing::Line;
using testing::Toolpath;

// An empty union has its minimums at +kE and its maximums at -kE, so the first real coordinate
// replaces both.
constexpr double kE = 1e100;

// Order is the three minimums, then the three maximums. The braces select the iterator-range
// constructor, since pointers cannot be elements of a vector of double.
std::vector<double> Values(const ExtentBox& box) { return {box.v, box.v + 6}; }

// The six values of a box, each within rounding of the expected one.
auto BoxIs(double xmin, double ymin, double zmin, double xmax, double ymax, double zmax) {
  using ::testing::DoubleNear;
  // Needed where an offset is added: 0.1 + 0.01 need not equal the literal 0.11 exactly in binary.
  const double e = 1e-12;
  return ElementsAre(DoubleNear(xmin, e), DoubleNear(ymin, e), DoubleNear(zmin, e),
                     DoubleNear(xmax, e), DoubleNear(ymax, e), DoubleNear(zmax, e));
}

// With extentFromRecords off the box is the one given here, independent of the single line record,
// so each test can choose its numbers freely.
reference_host::MemToolpath BoxToolpath(double xmin, double ymin, double zmin, double xmax, double ymax,
                                 double zmax) {
  reference_host::MemToolpath t = Toolpath({Line(0, 0, 0)});
  t.extentFromRecords = false;
  const double extent[6] = {xmin, ymin, zmin, xmax, ymax, zmax};
  std::copy(extent, extent + 6, t.extent);
  return t;
}

class ExtentsTest : public HostTest {
 protected:
  // The base set-up has to be called explicitly because this override replaces it. Each test gets
  // a new context, so settings changed in one do not reach the next.
  void SetUp() override {
    HostTest::SetUp();
    ctx = test_support::NewSetupContext();
  }
  std::unique_ptr<ExportContext> ctx;
};

// The offset moves both bounds by the same amount: x from 0..0.1 to 0.01..0.11. The test sets the
// derived switch by hand along with the setting.
TEST_F(ExtentsTest, ToolpathBoxIsShiftedByTheOffset) {
  host.job.layers = {Layer({BoxToolpath(0, 0, -0.01, 0.1, 0.05, 0)})};
  ctx->settings.XyzOff[0] = 0.01;
  ctx->derived.xyzOffOn = 1;
  Pcr* pcr = reference_host::ToolpathHandle(0, 0);
  ASSERT_NE(TenoOpenPcr(pcr), 0);
  ctx->walk.pcr = pcr;  // a null toolpath means the current one
  ExtentBox box;
  ASSERT_EQ(ToolpathExtents(*ctx, nullptr, &box), 1);
  TenoClosePcr(pcr);
  EXPECT_THAT(Values(box), BoxIs(0.01, 0, -0.01, 0.11, 0.05, 0));
}

TEST_F(ExtentsTest, AxisMatrixTurningAboutZSwapsTheBoxSides) {
  host.job.layers = {Layer({BoxToolpath(0, 0, -0.01, 0.1, 0.2, 0)})};
  // The frame's X is the host's Y and its Y the host's -X: (x, y, z) -> (y, -x, z).
  double* m = ctx->derived.matAxeMatrix;
  for (int i = 0; i < 16; ++i) m[i] = 0;
  // The matrix is stored column by column: m[4] is the weight of y in the new X, and m[1] that of
  // x in the new Y. Host x 0..0.1 therefore becomes Y -0.1..0, its ends trading places, so minimum
  // and maximum must be sorted out again after mapping.
  m[4] = 1;
  m[1] = -1;
  m[10] = 1;
  m[15] = 1;
  ctx->derived.matAxeOn = 1;
  Pcr* pcr = reference_host::ToolpathHandle(0, 0);
  ASSERT_NE(TenoOpenPcr(pcr), 0);
  ExtentBox box;
  ASSERT_EQ(ToolpathExtents(*ctx, pcr, &box), 1);
  TenoClosePcr(pcr);
  EXPECT_THAT(Values(box), ElementsAre(0, -0.1, -0.01, 0.2, 0, 0));
}

TEST_F(ExtentsTest, ToolpathWithoutExtentLeavesTheBoxAlone) {
  reference_host::MemToolpath t = BoxToolpath(0, 0, 0, 1, 1, 1);
  t.hasExtent = false;
  host.job.layers = {Layer({t})};
  Pcr* pcr = reference_host::ToolpathHandle(0, 0);
  ASSERT_NE(TenoOpenPcr(pcr), 0);
  // The sevens show that nothing is written when 0 is returned, so a caller must check the result
  // before using the box.
  ExtentBox box{{7, 7, 7, 7, 7, 7}};
  EXPECT_EQ(ToolpathExtents(*ctx, pcr, &box), 0);
  TenoClosePcr(pcr);
  EXPECT_THAT(Values(box), ElementsAre(7, 7, 7, 7, 7, 7));
}

// The two toolpaths that must not count have boxes of -9..9 and -5..5, large enough to show in
// every bound if either slipped in. The result 2 is the number of toolpaths united, and each bound
// comes from whichever reaches further: xmin -0.05 from the third, zmin -0.02 from the first.
TEST_F(ExtentsTest, LayerUnitesTheToolpathsThatOpenAndMeasure) {
  reference_host::MemToolpath noExtent = BoxToolpath(-5, -5, -5, 5, 5, 5);
  noExtent.hasExtent = false;
  host.job.layers = {Layer({BoxToolpath(0, 0, -0.02, 0.1, 0.1, 0),
                            BoxToolpath(-9, -9, -9, 9, 9, 9),  // cannot be opened
                            BoxToolpath(-0.05, 0.02, -0.01, 0.03, 0.3, 0.001), noExtent})};
  // Makes the second open fail, which is the toolpath with the -9..9 box.
  host.faults.openPcr = 2;
  ExtentBox box;
  EXPECT_EQ(LayerExtents(*ctx, reference_host::LayerHandle(0), &box), 2);
  EXPECT_THAT(Values(box), ElementsAre(-0.05, 0, -0.02, 0.1, 0.3, 0.001));
  EXPECT_EQ(host.counts.openPcr, 4);
  EXPECT_EQ(host.counts.closePcr, 4);  // also the toolpath that did not open
}

TEST_F(ExtentsTest, JobUnitesEveryLayerAndAnEmptyJobKeepsTheEmptyUnion) {
  host.job.layers = {Layer({BoxToolpath(0, 0, -0.02, 0.1, 0.1, 0)}), Layer({}),
                     Layer({BoxToolpath(0.2, -0.1, -0.05, 0.4, 0, 0.01)})};
  ExtentBox box;
  EXPECT_EQ(JobExtents(*ctx, &box), 2);
  EXPECT_THAT(Values(box), ElementsAre(0, -0.1, -0.05, 0.4, 0.1, 0.01));

  host.job.layers.clear();
  // The box still holds the previous union; the values expected next show that it is reset, not
  // extended.
  EXPECT_EQ(JobExtents(*ctx, &box), 0);
  EXPECT_THAT(Values(box), ElementsAre(kE, kE, kE, -kE, -kE, -kE));
  double size[3];
  BoxSize(box, size);
  // Maximum minus minimum would be -2e100 here. BoxSize gives the magnitude, so an empty union
  // cannot be recognised by a negative size.
  EXPECT_THAT(size, ElementsAre(2e100, 2e100, 2e100));
}

TEST_F(ExtentsTest, EmptyLayerKeepsTheEmptyUnion) {
  host.job.layers = {Layer({})};
  ExtentBox box;
  // Unlike ToolpathExtents, a result of 0 here still overwrites the box, with the empty union.
  EXPECT_EQ(LayerExtents(*ctx, reference_host::LayerHandle(0), &box), 0);
  EXPECT_THAT(Values(box), ElementsAre(kE, kE, kE, -kE, -kE, -kE));
}

// Only z has an offset: -0.03 becomes -0.035 and 0 becomes -0.005.
TEST_F(ExtentsTest, MaterialBoxIsMappedLikeToolpathBoxes) {
  const double material[6] = {-0.1, -0.2, -0.03, 0.1, 0.2, 0};
  std::copy(material, material + 6, host.job.material);
  ctx->settings.XyzOff[2] = -0.005;
  ctx->derived.xyzOffOn = 1;
  ExtentBox box;
  MaterialExtents(*ctx, &box);
  EXPECT_THAT(Values(box), BoxIs(-0.1, -0.2, -0.035, 0.1, 0.2, -0.005));
}

// A first point lies below the minimum and above the maximum at once, so the two comparisons must
// be independent; an either-or test would leave the maximum at -kE. The second point lowers y,
// raises x and, with an equal z, changes nothing there.
TEST_F(ExtentsTest, FirstPointOfAnEmptyUnionSetsBothBounds) {
  double min[3] = {kE, kE, kE}, max[3] = {-kE, -kE, -kE};
  const double point[3] = {0.5, -0.25, 2};
  ExtendBoxByPoint(ctx->derived.matAxeMatrix, point, min, max);
  EXPECT_THAT(min, ElementsAre(0.5, -0.25, 2));
  EXPECT_THAT(max, ElementsAre(0.5, -0.25, 2));
  const double second[3] = {1, -1, 2};
  ExtendBoxByPoint(ctx->derived.matAxeMatrix, second, min, max);
  EXPECT_THAT(min, ElementsAre(0.5, -1, 2));
  EXPECT_THAT(max, ElementsAre(1, -0.25, 2));
}

// Only the machine form is rounded: 0.0123456 becomes 12.3456 machine units and then 12.35, while
// the original box keeps all its digits. Each size follows its own form, so machineSize is 100 -
// 12.35 = 87.65, not the 87.6544 the unrounded box would give.
TEST_F(ExtentsTest, FourFormsQuantizeACopyOnTheMachineGrid) {
  for (int i = 0; i < 3; ++i) ctx->settings.XyzMTI[i] = 100;  // 0.01 machine unit per increment
  const ExtentBox box{{0.0123456, -0.002, -0.0305, 0.1, 0.004, 0}};
  ExtentForms forms;
  SetExtentForms(ctx->settings, box, &forms);
  EXPECT_THAT(Values(forms.box), ElementsAreArray(Values(box)));
  EXPECT_THAT(Values(forms.machine), ElementsAre(12.35, -2, -30.5, 100, 4, 0));
  EXPECT_NEAR(forms.size[0], 0.1 - 0.0123456, 1e-15);
  EXPECT_NEAR(forms.size[1], 0.006, 1e-15);
  EXPECT_NEAR(forms.size[2], 0.0305, 1e-15);
  EXPECT_NEAR(forms.machineSize[0], 87.65, 1e-12);
  EXPECT_NEAR(forms.machineSize[1], 6, 1e-12);
  EXPECT_NEAR(forms.machineSize[2], 30.5, 1e-12);
}

}  // namespace
}  // namespace usipost
