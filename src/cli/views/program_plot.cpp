// Turning the records of a program into plot segments, toolpaths and depth passes.
#include "cli/views/program_plot.h"

#include <algorithm>

#include "blocks/record_codes.h"

namespace usipost::cli {
namespace {

void Extend(ProgramGeometry& g, const Point3& p) {
  if (g.empty) {
    g.min = g.max = p;
    g.empty = false;
    return;
  }
  g.min = {std::min(g.min.x, p.x), std::min(g.min.y, p.y), std::min(g.min.z, p.z)};
  g.max = {std::max(g.max.x, p.x), std::max(g.max.y, p.y), std::max(g.max.z, p.z)};
}

}  // namespace

ProgramGeometry ProgramMoves(const Program& program) {
  ProgramGeometry g;
  bool havePosition = false;
  Point3 position{0, 0, 0};
  bool haveFirstRapid = false;
  double firstRapid[2] = {0, 0};
  auto startToolpath = [&] {
    g.toolpaths.push_back(PlotToolpath{});
    g.toolpaths.back().passes = 1;
    haveFirstRapid = false;
  };
  for (const ProgramItem& item : program.items) {
    if (item.kind != ItemKind::Record && item.kind != ItemKind::TextRecord) continue;
    const RecordCode* code = FindRecordCode(item.code);
    if (item.code == 0) {
      startToolpath();
      continue;
    }
    if (code->role == RecordRole::Header || code->role == RecordRole::ToolTable) {
      if (item.code == 4 && !g.toolpaths.empty()) {
        g.toolpaths.back().toolNumber = static_cast<int>(item.values[0]);
      }
      continue;
    }
    if (g.toolpaths.empty()) startToolpath();  // moves before any header
    PlotToolpath& toolpath = g.toolpaths.back();
    const Point3 to{item.values[0], item.values[1], item.values[2]};
    MoveKind kind = MoveKind::Feed;
    if (code->role == RecordRole::Rapid) {
      kind = MoveKind::Rapid;
      if (!haveFirstRapid) {
        haveFirstRapid = true;
        firstRapid[0] = to.x;
        firstRapid[1] = to.y;
      } else if (to.x == firstRapid[0] && to.y == firstRapid[1]) {
        ++toolpath.passes;
      }
      ++g.rapids;
    } else if (code->role == RecordRole::Arc) {
      kind = MoveKind::Arc;
      ++g.arcs;
    } else {
      ++g.feeds;
    }
    const int toolpathIndex = static_cast<int>(g.toolpaths.size()) - 1;
    if (havePosition) {
      g.moves.push_back({kind, position, to, toolpathIndex, toolpath.passes - 1});
      Extend(g, position);
    }
    Extend(g, to);
    position = to;
    havePosition = true;
  }
  return g;
}

}  // namespace usipost::cli
