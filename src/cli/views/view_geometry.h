// The overview of the 3D view: a program's moves as line segments on a grid across the extents,
// one list per kind in record order, simplified at a resolution of the extents (runs within the
// tolerance of one segment merged, a segment kept once in its group) so it follows what is seen.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "cli/views/program_plot.h"

namespace usipost::cli {

enum class SegmentKind : std::uint8_t { Rapid = 0, Feed = 1, Chord = 2 };

struct SegmentGroup {
  int toolpath;      // index in ProgramGeometry::toolpaths
  int pass;          // depth pass within the toolpath
  SegmentKind kind;  // how it is drawn
};

// A run of moves being merged into one segment.
struct SegmentRun {
  bool open = false;          // a run has started
  std::uint32_t group = 0;    // of the run
  Point3 anchor{0, 0, 0};     // where the run's segment starts
  Point3 last{0, 0, 0};       // where the run ends so far
  std::uint32_t record = 0;   // index of the record that ended the run
  std::vector<Point3> inner;  // points the run passed, each within the tolerance
};

// The segments of one kind, in record order.
struct ViewSegments {
  std::vector<std::uint16_t> positions;  // x, y, z of both ends on the grid, per segment
  std::vector<std::uint32_t> records;    // index of the record each segment shows
  std::vector<std::uint32_t> groups;     // group of each segment
};

constexpr double kViewGridSteps = 65535;

struct ViewGeometry {
  double tolerance = 0;                 // machine units a merged run may stray from its segment
  Point3 origin{0, 0, 0};               // the grid: origin + step / 65535 * scale per axis
  Point3 scale{1, 1, 1};
  ViewSegments kinds[3];                // by SegmentKind
  std::vector<SegmentGroup> groups;     // in order of first use
  std::map<std::uint64_t, std::uint32_t> groupIndex;  // (toolpath, pass, kind) to its group
  std::vector<std::uint64_t> drawn;     // open-addressing set of the segments kept (hashes)
  std::size_t drawnCount = 0;
  SegmentRun run;
};

// Starts the geometry for a program with these extents.
void StartViewGeometry(ViewGeometry& v, const ProgramGeometry& g);

// Adds one move, the record of index `record`.
void AddViewMove(ViewGeometry& v, const PlotMove& move, std::uint32_t record);

// Segments kept, all kinds.
std::size_t ViewSegmentCount(const ViewGeometry& v);

// Ends the last run.
void FinishViewGeometry(ViewGeometry& v);

}  // namespace usipost::cli
