// The geometry of the 3D view: a program's moves as line segments packed for the browser (end
// points as floats, the record's offset and code, a group of toolpath, pass and kind), simplified
// at a resolution of the extents so that any program stays a few MB: runs of moves that stay
// within the tolerance of one straight segment become that segment, and a segment drawn once
// in its group is not drawn again. Arcs with a centre become chains of short segments.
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
  double offset = 0;          // of the record that ended the run
  std::uint8_t code = 0;      // and its code
  std::vector<Point3> inner;  // points the run passed, each within the tolerance
};

struct ViewGeometry {
  double tolerance = 0;                 // machine units a merged run may stray from its segment
  std::vector<float> positions;         // x, y, z of both ends, per segment
  std::vector<double> offsets;          // file offset of the record of each segment
  std::vector<std::uint8_t> codes;      // record code of each segment
  std::vector<std::uint32_t> groupOf;   // group of each segment
  std::vector<SegmentGroup> groups;     // in order of first use
  std::map<std::uint64_t, std::uint32_t> groupIndex;  // (toolpath, pass, kind) to its group
  std::vector<std::uint64_t> drawn;     // open-addressing set of the segments kept (hashes)
  std::size_t drawnCount = 0;
  SegmentRun run;
};

// Starts the geometry for a program with these extents.
void StartViewGeometry(ViewGeometry& v, const ProgramGeometry& g);

// Adds one move.
void AddViewMove(ViewGeometry& v, const PlotMove& move);

// Ends the last run.
void FinishViewGeometry(ViewGeometry& v);

}  // namespace usipost::cli
