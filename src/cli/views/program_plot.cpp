// Turning the records of a program into moves, toolpaths and depth passes, and arcs into
// their geometry.
#include "cli/views/program_plot.h"

#include <algorithm>
#include <cmath>

#include "module/module_surface.h"

namespace usipost::cli {
namespace {

// Turns a program's records into moves and gathers its extents, toolpaths, passes and move counts.
// A scan hands each item to TrackItem, which joins a record's end point to the position kept in
// the MoveTracker, so items must come in program order. Headers open toolpaths, while pass starts
// come from notes or are guessed from the rapids. A finished move goes whole to the record
// callback and then to the visitor, where a rising rapid becomes two moves. ArcOf gives an arc's
// angles and radius, for the extents here and for drawing through PointOnArc.
constexpr double kTwoPi = 6.283185307179586;

void Extend(ProgramGeometry& g, const Point3& p) {
  if (g.empty) {
    g.min = g.max = p;
    g.empty = false;
    return;
  }
  g.min = {std::min(g.min.x, p.x), std::min(g.min.y, p.y), std::min(g.min.z, p.z)};
  g.max = {std::max(g.max.x, p.x), std::max(g.max.y, p.y), std::max(g.max.z, p.z)};
}

// An arc reaches beyond its end points where it passes the directions 0, 90, 180 and 270
// degrees around its centre.
void ExtendByArc(ProgramGeometry& g, const PlotMove& m) {
  double start, sweep, radius;
  if (!ArcOf(m, start, sweep, radius)) return;
  const double lo = std::min(start, start + sweep), hi = std::max(start, start + sweep);
  // k counts quarter turns from the lower angle to the higher, whichever way the arc runs. An arc
  // from 45 degrees with a sweep of 90 has lo = 45 and hi = 135, so only k = 1 is added, the point
  // at 90 degrees.
  for (int k = static_cast<int>(std::ceil(lo / (kTwoPi / 4))); k * (kTwoPi / 4) <= hi; ++k) {
    const double a = k * (kTwoPi / 4);
    Extend(g, {m.centre[0] + radius * std::cos(a), m.centre[1] + radius * std::sin(a), m.to.z});
  }
}

void StartToolpath(MoveTracker& t, ProgramGeometry& g) {
  g.toolpaths.push_back(PlotToolpath{});
  t.toolpathHasMoves = false;
  t.seenStart = t.seenDepths = false;
  // Left pending so that the toolpath's first move opens its first pass, noted or not.
  t.passPending = true;
  t.haveFirstRapid = false;
}

void TrackHeader(MoveTracker& t, const ProgramItem& item, ProgramGeometry& g) {
  // Several header records can describe one toolpath, so a new one starts only after moves or when
  // code 0 or 3 comes a second time. Codes 0, 3, 4 share a toolpath; a further 0 opens the next
  // even with no move between. The flags are set after StartToolpath because it clears them.
  const bool again = (item.code == 0 && t.seenStart) || (item.code == 3 && t.seenDepths);
  if (g.toolpaths.empty() || t.toolpathHasMoves || again) StartToolpath(t, g);
  t.seenStart = t.seenStart || item.code == 0;
  t.seenDepths = t.seenDepths || item.code == 3;
  if (item.code == 4) g.toolpaths.back().toolNumber = static_cast<int>(item.values[0]);
}

// Without notes a pass is guessed: each pass reads its toolpath again from the start, so its
// first rapid goes where the toolpath's first rapid went.
void GuessPass(MoveTracker& t, const Point3& to) {
  if (!t.haveFirstRapid) {
    t.haveFirstRapid = true;
    t.firstRapid[0] = to.x;
    t.firstRapid[1] = to.y;
  } else if (to.x == t.firstRapid[0] && to.y == t.firstRapid[1]) {
    t.passPending = true;
  }
}

// A rapid traverses at the clearance height its record gives: from below it, the tool rises
// first and then traverses, so it is drawn so.
void VisitMove(const PlotMove& move, const std::function<void(const PlotMove&)>& visit) {
  const bool rises = move.kind == MoveKind::Rapid && move.from.z < move.to.z &&
                     (move.from.x != move.to.x || move.from.y != move.to.y);
  if (!rises) {
    visit(move);
    return;
  }
  // From (0, 0, 2) to (10, 0, 5) this visits (0, 0, 5) first, then (10, 0, 5). Both halves keep
  // the record's item, offset and code, and the rapid was counted once in TrackItem.
  PlotMove rise = move;
  rise.to = {move.from.x, move.from.y, move.to.z};
  visit(rise);
  PlotMove traverse = move;
  traverse.from = rise.to;
  visit(traverse);
}

}  // namespace

int ProgramGeometry::Passes() const {
  int n = 0;
  for (const PlotToolpath& t : toolpaths) n += t.passes;
  return n;
}

bool TrackItem(MoveTracker& t, const ProgramItem& item, const ProgramSplit& split,
               ProgramGeometry& g, PlotMove& move) {
  // Counted before the filter, so an item's index includes items that are not records.
  const long long index = t.items++;
  if (item.kind != ItemKind::Record && item.kind != ItemKind::TextRecord) return false;
  const RecordCode* code = FindRecordCode(item.code);
  if (code->role == RecordRole::Header || code->role == RecordRole::ToolTable) {
    TrackHeader(t, item, g);
    return false;
  }
  g.passesNoted = split.notes;
  if (g.toolpaths.empty()) StartToolpath(t, g);  // moves before any header
  const Point3 to{item.values[0], item.values[1], item.values[2]};
  if (split.notes && item.passStart) t.passPending = true;
  if (!split.notes && code->role == RecordRole::Rapid) GuessPass(t, to);
  PlotToolpath& toolpath = g.toolpaths.back();
  // Must follow the noted or guessed pass start above, so that the move which begins a pass
  // already belongs to it.
  if (t.passPending) {
    ++toolpath.passes;
    t.passPending = false;
  }
  t.toolpathHasMoves = true;
  MoveKind kind = MoveKind::Feed;
  if (code->role == RecordRole::Rapid) {
    kind = MoveKind::Rapid;
    ++g.rapids;
  } else if (code->role == RecordRole::Arc) {
    kind = MoveKind::Arc;
    ++g.arcs;
    if (!item.hasCentre) ++g.arcsWithoutCentre;
  } else {
    ++g.feeds;
  }
  // The first record with a position has no known start: it counts towards its kind, its pass and
  // the extents but yields no move, and `move` is left untouched.
  const bool moved = t.havePosition;
  if (moved) {
    move = PlotMove{kind, t.position, to, static_cast<int>(g.toolpaths.size()) - 1,
                    toolpath.passes - 1};
    move.item = index;
    move.offset = item.offset;
    move.code = item.code;
    if (kind == MoveKind::Arc && item.hasCentre) {
      move.hasCentre = true;
      move.centre[0] = item.centre[0];
      move.centre[1] = item.centre[1];
      move.clockwise = item.clockwise;
      // Needs the centre and direction set just above, since ArcOf reads them from the move.
      ExtendByArc(g, move);
    }
    Extend(g, t.position);
  }
  Extend(g, to);
  t.position = to;
  t.havePosition = true;
  return moved;
}

bool ScanMoves(const ProgramSource& source, const std::string& path, ProgramGeometry& g,
               ProgramSplit& split, const std::function<void(const PlotMove&)>& visit,
               ScanProgress* progress, std::string& error) {
  return ScanRecordsAndMoves(source, path, g, split, visit, nullptr, progress, error);
}

bool ScanRecordsAndMoves(const ProgramSource& source, const std::string& path, ProgramGeometry& g,
                         ProgramSplit& split, const std::function<void(const PlotMove&)>& visit,
                         const RecordVisitor& record, ScanProgress* progress, std::string& error) {
  g = ProgramGeometry{};
  MoveTracker tracker;
  PlotMove move{};
  return source.Scan(
      path, split,
      [&](const ProgramItem& item, const ProgramSplit& s) {
        // The record callback sees totals that already include this item, and headers reach it
        // with a null move. The pointer refers to one PlotMove reused for the whole scan, so it
        // must not be kept after the call.
        const bool moved = TrackItem(tracker, item, s, g, move);
        if (record && (item.kind == ItemKind::Record || item.kind == ItemKind::TextRecord)) {
          record(item, g, moved ? &move : nullptr);
        }
        if (moved && visit) VisitMove(move, visit);
        if (progress != nullptr) ShowScanProgress(*progress, item.offset, s.fileBytes);
      },
      error);
}

bool ArcOf(const PlotMove& m, double& startAngle, double& sweep, double& radius) {
  if (m.kind != MoveKind::Arc || !m.hasCentre) return false;
  const double cx = m.centre[0], cy = m.centre[1];
  radius = std::hypot(m.to.x - cx, m.to.y - cy);
  startAngle = std::atan2(m.from.y - cy, m.from.x - cx);
  // Equal X and Y at both ends mean no turn rather than a full circle; only Z can still change.
  if (m.from.x == m.to.x && m.from.y == m.to.y) {
    sweep = 0;
    return true;
  }
  // From 0 to 90 degrees the sweep is +90 counter-clockwise and 90 - 360 = -270 clockwise.
  sweep = std::atan2(m.to.y - cy, m.to.x - cx) - startAngle;
  if (sweep < 0) sweep += kTwoPi;       // counter-clockwise, [0, 2pi)
  if (m.clockwise) sweep -= kTwoPi;     // clockwise, [-2pi, 0)
  return true;
}

// t runs from 0 at the start to 1 at the end, with angle, radius and Z all linear in it, so an arc
// that changes Z becomes a helix. With radii 10 and 10.2, t = 0.5 lies at 10.1.
Point3 PointOnArc(const PlotMove& m, double startAngle, double sweep, double radius, double t) {
  // The start lies on its own radius; blending the radii keeps both ends exact.
  const double startRadius = std::hypot(m.from.x - m.centre[0], m.from.y - m.centre[1]);
  const double r = startRadius + (radius - startRadius) * t;
  const double a = startAngle + sweep * t;
  return {m.centre[0] + r * std::cos(a), m.centre[1] + r * std::sin(a),
          m.from.z + (m.to.z - m.from.z) * t};
}

}  // namespace usipost::cli
