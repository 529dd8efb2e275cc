// Packing a program's moves into simplified line segments for the 3D view.
#include "cli/views/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace usipost::cli {
namespace {

constexpr double kTolerancePerExtent = 1.0 / 1000;  // a pixel of a view 1000 pixels wide
constexpr std::size_t kLongestRun = 64;    // points merged into one segment at most
constexpr double kTwoPi = 6.283185307179586;
constexpr int kFewestArcSegmentsPerTurn = 16;
constexpr std::size_t kDrawnSlots = 1 << 22;  // segments remembered (32 MiB): beyond, all drawn

// The square of the distance from p to the segment from a to b.
double DistanceToSegment2(const Point3& p, const Point3& a, const Point3& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double length2 = dx * dx + dy * dy + dz * dz;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy), ez = p.z - (a.z + t * dz);
  return ex * ex + ey * ey + ez * ez;
}

// Exact on purpose of joining: a move continues a run only when it starts precisely where the run
// ended.
bool Same(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

std::uint32_t GroupOf(ViewGeometry& v, int toolpath, int pass, SegmentKind kind) {
  // The kind takes the low 2 bits, the pass the next 32, the toolpath the rest. Toolpath 1, pass
  // 2, Feed gives 2^34 + 8 + 1. Pass and toolpath must not be negative, or their bits would
  // overlap.
  const std::uint64_t key = (static_cast<std::uint64_t>(toolpath) << 34) |
                            (static_cast<std::uint64_t>(pass) << 2) | static_cast<std::uint64_t>(kind);
  const auto [it, added] = v.groupIndex.emplace(key, static_cast<std::uint32_t>(v.groups.size()));
  if (added) v.groups.push_back({toolpath, pass, kind});
  return it->second;
}

// The segment's cells at the tolerance, hashed with its group.
std::uint64_t SegmentHash(const ViewGeometry& v, std::uint32_t group, const Point3& a, const Point3& b) {
  std::uint64_t h = 1469598103934665603ull ^ group;
  for (double c : {a.x, a.y, a.z, b.x, b.y, b.z}) {
    // floor keeps cells equally wide across zero: at tolerance 0.05, 0.01 falls in cell 0 and
    // -0.01 in cell -1, where truncation would put both in 0.
    h ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(std::floor(c / v.tolerance)));
    h *= 1099511628211ull;
    h ^= h >> 29;
  }
  return h | 1;  // 0 marks a free slot
}

// True when the segment was kept before; remembers it otherwise (while there is room).
bool DrawnBefore(ViewGeometry& v, std::uint32_t group, const Point3& a, const Point3& b) {
  if (v.drawn.empty()) v.drawn.assign(kDrawnSlots, 0);
  const std::uint64_t h = SegmentHash(v, group, a, b);
  // Linear probing with wrap-around. It ends because a quarter of the slots stay free.
  for (std::size_t i = h % kDrawnSlots;; i = (i + 1) % kDrawnSlots) {
    if (v.drawn[i] == h) return true;
    if (v.drawn[i] == 0) {
      // Once three quarters are used, new segments are no longer remembered but still reported as
      // new, so they are drawn.
      if (v.drawnCount < kDrawnSlots / 4 * 3) {
        v.drawn[i] = h;
        ++v.drawnCount;
      }
      return false;
    }
  }
}

std::uint16_t OnGrid(double value, double origin, double scale) {
  return static_cast<std::uint16_t>(std::lround(std::clamp((value - origin) / scale, 0.0, 1.0) * kViewGridSteps));
}

void EmitRun(ViewGeometry& v) {
  SegmentRun& r = v.run;
  if (!r.open || Same(r.anchor, r.last) || DrawnBefore(v, r.group, r.anchor, r.last)) return;
  ViewSegments& s = v.kinds[static_cast<int>(v.groups[r.group].kind)];
  for (const Point3& p : {r.anchor, r.last}) {
    s.positions.insert(s.positions.end(), {OnGrid(p.x, v.origin.x, v.scale.x), OnGrid(p.y, v.origin.y, v.scale.y),
                                           OnGrid(p.z, v.origin.z, v.scale.z)});
  }
  s.records.push_back(r.record);
  s.groups.push_back(r.group);
}

// Extends the run to p, or ends it and starts the next from its end.
void RunTo(ViewGeometry& v, std::uint32_t group, const Point3& from, const Point3& p,
           std::uint32_t record) {
  SegmentRun& r = v.run;
  if (!r.open || r.group != group || !Same(r.last, from)) {
    EmitRun(v);
    r.open = true;
    r.group = group;
    r.anchor = r.last = from;
    r.inner.clear();
  } else {
    // The run may take p when every point it passed stays near the longer segment.
    const double tolerance2 = v.tolerance * v.tolerance;
    bool near = r.inner.size() < kLongestRun && DistanceToSegment2(r.last, r.anchor, p) <= tolerance2;
    for (std::size_t i = 0; near && i < r.inner.size(); ++i) {
      near = DistanceToSegment2(r.inner[i], r.anchor, p) <= tolerance2;
    }
    if (near) {
      if (!Same(r.last, r.anchor)) r.inner.push_back(r.last);
    } else {
      EmitRun(v);
      r.anchor = r.last;
      r.inner.clear();
    }
  }
  r.last = p;
  r.record = record;
}

}  // namespace

void StartViewGeometry(ViewGeometry& v, const ProgramGeometry& g) {
  v = ViewGeometry{};
  const double span = std::max({g.max.x - g.min.x, g.max.y - g.min.y, g.max.z - g.min.z, 1e-6});
  v.tolerance = span * kTolerancePerExtent;
  v.origin = g.min;
  const auto scale = [](double size) { return size > 0 ? size : 1.0; };
  v.scale = {scale(g.max.x - g.min.x), scale(g.max.y - g.min.y), scale(g.max.z - g.min.z)};
}

std::size_t ViewSegmentCount(const ViewGeometry& v) {
  return v.kinds[0].records.size() + v.kinds[1].records.size() + v.kinds[2].records.size();
}

void AddViewMove(ViewGeometry& v, const PlotMove& m, std::uint32_t record) {
  const SegmentKind kind = m.kind == MoveKind::Rapid ? SegmentKind::Rapid
                           : (m.kind == MoveKind::Arc && !m.hasCentre) ? SegmentKind::Chord
                                                                       : SegmentKind::Feed;
  const std::uint32_t group = GroupOf(v, m.toolpath, m.pass, kind);
  double start, sweep, radius;
  if (ArcOf(m, start, sweep, radius)) {
    // Chords that stray from the arc by the tolerance at most.
    const double reach = std::max(radius, std::hypot(m.from.x - m.centre[0], m.from.y - m.centre[1]));
    const double step = std::min(kTwoPi / kFewestArcSegmentsPerTurn,
                                 reach > v.tolerance ? 2 * std::acos(1 - v.tolerance / reach) : kTwoPi);
    const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / step)));
    Point3 from = m.from;
    for (int k = 1; k <= n; ++k) {
      const Point3 p = k == n ? m.to : PointOnArc(m, start, sweep, radius, static_cast<double>(k) / n);
      RunTo(v, group, from, p, record);
      from = p;
    }
    return;
  }
  RunTo(v, group, m.from, m.to, record);
}

void FinishViewGeometry(ViewGeometry& v) {
  // A run is otherwise emitted only when a later move breaks it, so without this the last segment
  // would be lost.
  EmitRun(v);
  v.run = SegmentRun{};
  v.drawn.clear();
  // clear alone keeps the capacity; this asks for the table's memory back before the page is
  // built.
  v.drawn.shrink_to_fit();
}

}  // namespace usipost::cli
