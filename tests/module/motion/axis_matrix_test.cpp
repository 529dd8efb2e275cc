// Axis-frame matrices: the frames the profile can give, their exact inverses and the frames that
// do not exist.
#include <gtest/gtest.h>

#include "module/motion/axis_matrix.h"

namespace usipost {
namespace {

// Wraps the array so that a point can be a braced table entry or a temporary argument, which a
// bare array cannot.
struct Vec {
  double v[3];
};

// The tolerance is absolute, so it suits the small coordinates used here.
void ExpectNear(const double actual[3], const Vec& expected) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected.v[k], 1e-12) << "component " << k;
}

// A is the frame's origin and B gives its axis, X in mode 0 and Y in mode 1. C fixes the side on
// which Z is positive.
struct FrameCase {
  const char* name;
  Vec a, b, c;
  int mode;
  Vec host;   // a host point
  Vec frame;  // where the frame puts it
};

// In the third row frame X is host Y and Z is unchanged, so frame Y is Z cross X = (-1, 0, 0) and
// (1, 2, 3) lands on (2, -1, 3). In the last row B and C lie 2 away from A, yet the point offset
// (1, 1, 1) keeps its size, so the axes must be unit length.
const FrameCase kFrames[] = {
    {"identity, axis on X", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0, {1, 2, 3}, {1, 2, 3}},
    {"identity, axis on Y", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, {1, 2, 3}, {1, 2, 3}},
    {"host Y becomes frame X", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, {1, 2, 3}, {2, -1, 3}},
    {"translation only", {0.1, 0, 0}, {1.1, 0, 0}, {0.1, 0, 1}, 0, {0.1, 0, 0}, {0, 0, 0}},
    {"translation only, other point", {0.1, 0, 0}, {1.1, 0, 0}, {0.1, 0, 1}, 0, {1, 2, 3},
     {0.9, 2, 3}},
    {"axis not through origin, C tilted", {1, 2, 3}, {1, 4, 3}, {1, 2, 5}, 1, {2, 3, 4}, {1, 1, 1}},
};

TEST(BuildAxeMatrices, MapsHostPointsIntoTheFrameAndBack) {
  for (const FrameCase& f : kFrames) {
    SCOPED_TRACE(f.name);
    double forward[16], inverse[16];
    ASSERT_EQ(BuildAxeMatrices(f.a.v, f.b.v, f.c.v, f.mode, forward, inverse), 1);
    double mapped[3], back[3];
    TransformPoint(forward, f.host.v, mapped);
    ExpectNear(mapped, f.frame);
    TransformPoint(inverse, mapped, back);
    ExpectNear(back, f.host);
    // Compared exactly, unlike the mapped points: no rounding is accepted in these four entries.
    for (int k : {3, 7, 11}) EXPECT_EQ(forward[k], 0.0);
    EXPECT_EQ(forward[15], 1.0);
  }
}

TEST(BuildAxeMatrices, IdentityFramesGiveIdentityMatrices) {
  const double origin[3] = {0, 0, 0}, onX[3] = {1, 0, 0}, onY[3] = {0, 1, 0}, up[3] = {0, 0, 1};
  double identity[16];
  SetIdentity(identity);
  for (int mode : {0, 1}) {
    double forward[16], inverse[16];
    // B must lie on the axis the mode names, otherwise the frame would be turned against the
    // host's.
    ASSERT_EQ(BuildAxeMatrices(origin, mode == 0 ? onX : onY, up, mode, forward, inverse), 1);
    for (int k = 0; k < 16; ++k) {
      EXPECT_NEAR(forward[k], identity[k], 1e-15) << "mode " << mode << " forward " << k;
      EXPECT_NEAR(inverse[k], identity[k], 1e-15) << "mode " << mode << " inverse " << k;
    }
  }
}

// In any frame: A goes to the origin, B onto the frame's axis, C into the half-plane Z > 0.
TEST(BuildAxeMatrices, PlacesTheThreePoints) {
  // C - A is not perpendicular to B - A (their dot product is 6.85), so C keeps a coordinate along
  // the axis, and only its other two are checked below.
  const double a[3] = {0.3, -1.2, 0.7}, b[3] = {1.3, 0.8, 1.2}, c[3] = {-0.4, 2.0, 3.0};
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    double forward[16], inverse[16], p[3];
    ASSERT_EQ(BuildAxeMatrices(a, b, c, mode, forward, inverse), 1);
    TransformPoint(forward, a, p);
    ExpectNear(p, {{0, 0, 0}});
    TransformPoint(forward, b, p);
    // The index picks the coordinate along the axis, 0 for mode 0 and 1 for mode 1; the next check
    // takes the other one.
    EXPECT_GT(p[mode == 0 ? 0 : 1], 0.0);
    EXPECT_NEAR(p[mode == 0 ? 1 : 0], 0.0, 1e-12);
    EXPECT_NEAR(p[2], 0.0, 1e-12);
    TransformPoint(forward, c, p);
    EXPECT_NEAR(p[mode == 0 ? 1 : 0], 0.0, 1e-12);
    EXPECT_GT(p[2], 0.0);
    double back[3];
    TransformPoint(inverse, p, back);
    ExpectNear(back, {{c[0], c[1], c[2]}});
  }
}

TEST(BuildAxeMatrices, RefusesFramesWithoutDirectionAndLeavesTheMatrices) {
  struct Degenerate {
    const char* name;
    Vec a, b, c;
    int mode;
  };
  // Each case leaves a zero vector: B - A itself, or the cross product of B - A with C - A, as
  // when C - A is 5 times B - A.
  const Degenerate cases[] = {
      {"B equals A", {1, 2, 3}, {1, 2, 3}, {0, 0, 1}, 0},
      {"B equals A, mode 1", {1, 2, 3}, {1, 2, 3}, {0, 0, 1}, 1},
      {"C on the axis", {0, 0, 0}, {1, 0, 0}, {5, 0, 0}, 0},
      {"C on the axis, mode 1", {0, 0, 0}, {0, 1, 0}, {0, -2, 0}, 1},
      {"C equals A", {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, 0},
  };
  for (const Degenerate& d : cases) {
    SCOPED_TRACE(d.name);
    double forward[16], inverse[16];
    // A filler value makes any write before the refusal visible, in either matrix.
    for (int k = 0; k < 16; ++k) forward[k] = inverse[k] = 7.0;
    EXPECT_EQ(BuildAxeMatrices(d.a.v, d.b.v, d.c.v, d.mode, forward, inverse), 0);
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(forward[k], 7.0);
      EXPECT_EQ(inverse[k], 7.0);
    }
  }
}

TEST(VectorHelpers, SubtractGoesFromFirstToSecond) {
  const double a[3] = {1, 2, 3}, b[3] = {4, 6, 8};
  double out[3];
  Subtract(a, b, out);
  ExpectNear(out, {{3, 4, 5}});
}

TEST(VectorHelpers, CrossIsRightHandedAndMayOverwriteAnInput) {
  double x[3] = {1, 0, 0};
  const double y[3] = {0, 1, 0};
  // Output aliases the first input. Storing x[0] = 0 before computing x[2] = x[0] * y[1] - x[1] *
  // y[0] would give 0 instead of 1.
  Cross(x, y, x);
  ExpectNear(x, {{0, 0, 1}});
}

TEST(VectorHelpers, NormalizeRefusesZeroLength) {
  double zero[3] = {0, 0, 0};
  EXPECT_EQ(Normalize(zero), 0);
  ExpectNear(zero, {{0, 0, 0}});
  // Length 5, so the components become 3/5 and -4/5 with the sign kept.
  double v[3] = {3, 0, -4};
  EXPECT_EQ(Normalize(v), 1);
  ExpectNear(v, {{0.6, 0, -0.8}});
}

// Transforming by a product is transforming by the first factor, then by the second.
TEST(VectorHelpers, ProductAppliesTheFirstMatrixFirst) {
  const double shift[3] = {1, 0, 0};
  const double u[3] = {0, -1, 0}, v[3] = {1, 0, 0}, w[3] = {0, 0, 1};  // quarter turn about Z
  double translate[16], turn[16], product[16];
  SetTranslation(shift, translate);
  SetBasis(u, v, w, turn);
  MultiplyMatrices(translate, turn, product);
  const double p[3] = {3, 1, 2};
  double direct[3], stepwise[3];
  TransformPoint(product, p, direct);
  TransformPoint(translate, p, stepwise);
  // Input and output are the same array here, so TransformPoint has to read the whole point before
  // overwriting it.
  TransformPoint(turn, stepwise, stepwise);
  ExpectNear(direct, {{stepwise[0], stepwise[1], stepwise[2]}});
  // Fixed numbers catch an error shared by both routes: (3, 1, 2) minus the shift is (2, 1, 2),
  // whose coordinates along u, v, w are (-1, 2, 2). Turning first would give (-2, 3, 2).
  ExpectNear(direct, {{-1, 2, 2}});
}

}  // namespace
}  // namespace usipost
