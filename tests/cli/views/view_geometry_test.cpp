// The 3D view's geometry on its limits: a clockwise arc is drawn as finely as the same arc
// counter-clockwise, and a run of moves merges into one segment while every point it passes
// stays within the tolerance of it, and no further.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "cli/views/view_geometry.h"

namespace usipost::testing {
namespace {

// A program of extents 0..100 in X and Y: the tolerance is a fixed part of that.
cli::ProgramGeometry Extents() {
  cli::ProgramGeometry g;
  g.min = {0, 0, 0};
  g.max = {100, 100, 0};
  g.empty = false;
  return g;
}

cli::PlotMove Arc(cli::Point3 from, cli::Point3 to, double cx, double cy, bool clockwise) {
  cli::PlotMove m{cli::MoveKind::Arc, from, to, 0, 0};
  m.hasCentre = true;
  m.centre[0] = cx;
  m.centre[1] = cy;
  m.clockwise = clockwise;
  return m;
}

std::size_t SegmentsOf(const std::vector<cli::PlotMove>& moves) {
  cli::ViewGeometry v;
  cli::StartViewGeometry(v, Extents());
  std::uint32_t record = 0;
  for (const cli::PlotMove& m : moves) cli::AddViewMove(v, m, record++);
  cli::FinishViewGeometry(v);
  return cli::ViewSegmentCount(v);
}

TEST(ViewGeometry, AClockwiseArcIsDrawnAsFinelyAsTheSameArcCounterClockwise) {
  // The quarter of a circle of radius 50 about (50, 50), both ways round.
  const cli::Point3 east{100, 50, 0}, north{50, 100, 0};
  const std::size_t ccw = SegmentsOf({Arc(east, north, 50, 50, false)});
  const std::size_t cw = SegmentsOf({Arc(north, east, 50, 50, true)});
  EXPECT_GT(ccw, 8u);
  EXPECT_EQ(cw, ccw);
  // Three quarters clockwise: about three times the segments of one quarter.
  const std::size_t most = SegmentsOf({Arc(east, north, 50, 50, true)});
  EXPECT_GE(most, 3 * ccw - 2);
  EXPECT_LE(most, 3 * ccw + 2);
}

TEST(ViewGeometry, ARunMergesWhileItsPointsStayWithinTheTolerance) {
  cli::ViewGeometry probe;
  cli::StartViewGeometry(probe, Extents());
  const double tolerance = probe.tolerance;
  ASSERT_GT(tolerance, 0);
  const auto feed = [](cli::Point3 from, cli::Point3 to) {
    return cli::PlotMove{cli::MoveKind::Feed, from, to, 0, 0};
  };
  // Through a point off the straight line by just within, then just beyond, the tolerance.
  for (const auto& [off, segments] : {std::pair{tolerance * 0.99, 1u}, std::pair{tolerance * 1.01, 2u}}) {
    const cli::Point3 a{0, 0, 0}, mid{50, off, 0}, b{100, 0, 0};
    EXPECT_EQ(SegmentsOf({feed(a, mid), feed(mid, b)}), segments) << off / tolerance;
  }
}

}  // namespace
}  // namespace usipost::testing
