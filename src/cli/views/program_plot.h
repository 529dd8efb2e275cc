// The moves of a machine program as geometry for the plot: each rapid, feed and arc record
// becomes a segment from the position before it, grouped in toolpaths (a new one at every
// header start record 0) and depth passes (a new one whenever a toolpath's first rapid target is
// reached again, since each pass reads the toolpath again from its start).
#pragma once

#include <vector>

#include "cli/views/program_reader.h"

namespace usipost::cli {

enum class MoveKind { Rapid, Feed, Arc };

struct Point3 {
  double x, y, z;
};

struct PlotMove {
  MoveKind kind;
  Point3 from, to;
  int toolpath;  // 0, 1, ... in program order
  int pass;      // depth pass within the toolpath, 0, 1, ...
};

struct PlotToolpath {
  int toolNumber = -1;  // from its tool record 4; -1 when it has none
  int passes = 0;       // depth passes seen
};

struct ProgramGeometry {
  std::vector<PlotMove> moves;
  std::vector<PlotToolpath> toolpaths;
  Point3 min{0, 0, 0}, max{0, 0, 0};  // extents of every point reached, machine units
  bool empty = true;                  // no move at all
  int rapids = 0, feeds = 0, arcs = 0;
};

ProgramGeometry ProgramMoves(const Program& program);

}  // namespace usipost::cli
