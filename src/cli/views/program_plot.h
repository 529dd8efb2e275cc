// The moves of a machine program as geometry for the views: each rapid, feed and arc record
// becomes a move from the position before it, grouped in toolpaths and depth passes. A toolpath
// begins with its header: every header writes a depths record 3 (the first of a file also a start
// record 0 before it), so a header record after moves, or a second 0 or 3, opens the next one.
// A depth pass begins where the write listing notes it (each pass reads the toolpath again
// after a rewind); without such a listing, wherever a toolpath's first rapid target is reached
// again. Moves are handed on one at a time, so a program of any size is read in flat memory.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/programs/program_reader.h"
#include "cli/programs/program_source.h"
#include "cli/reporting/scan_progress.h"

namespace usipost::cli {

enum class MoveKind { Rapid, Feed, Arc };

struct Point3 {
  double x, y, z;
};

struct PlotMove {
  MoveKind kind;
  Point3 from, to;
  int toolpath;            // 0, 1, ... in program order
  int pass;                // depth pass within the toolpath, 0, 1, ...
  bool hasCentre = false;  // Arc: the centre is known (X, Y); else only the chord is
  double centre[2] = {0, 0};
  bool clockwise = false;  // Arc: its sense in the top view
  long long item = 0;      // index of its record among the program's items
  long long offset = 0;    // of its record in the file
  unsigned code = 0;       // its record code
};

struct PlotToolpath {
  int toolNumber = -1;  // from its tool record 4; -1 when it has none
  int passes = 0;       // depth passes seen
};

// What the views need before they draw: structure, counts and extents.
struct ProgramGeometry {
  std::vector<PlotToolpath> toolpaths;
  Point3 min{0, 0, 0}, max{0, 0, 0};  // extents of every point reached, arcs' bulges included
  bool empty = true;                  // no move at all
  long long rapids = 0, feeds = 0, arcs = 0;
  long long arcsWithoutCentre = 0;    // drawn as chords
  bool passesNoted = false;           // passes from the listing, not guessed
  int Passes() const;
};

// The state of reading moves from a program's items.
struct MoveTracker {
  bool havePosition = false;
  Point3 position{0, 0, 0};
  bool toolpathHasMoves = false;   // of the current toolpath
  bool seenStart = false, seenDepths = false;  // its header records 0 and 3
  bool passPending = false;        // the next move begins a depth pass
  bool haveFirstRapid = false;     // without notes: the toolpath's first rapid target
  double firstRapid[2] = {0, 0};
  long long items = 0;             // items tracked
};

// Tracks one item into `g`; true with `move` filled when the item is a move from a known
// position.
bool TrackItem(MoveTracker& tracker, const ProgramItem& item, const ProgramSplit& split,
               ProgramGeometry& g, PlotMove& move);

// Reads the program's moves as `source` says: `g` is filled anew and every move goes to `visit`
// (which may be empty), a rapid from below its clearance height as the rise and the traverse
// it makes; the progress line, when given, follows the reading.
bool ScanMoves(const ProgramSource& source, const std::string& path, ProgramGeometry& g,
               ProgramSplit& split, const std::function<void(const PlotMove&)>& visit,
               ScanProgress* progress, std::string& error);

// Called for each record (binary or in text form) once it is tracked into `g`: `move` is the move
// it made from a known position, nullptr for a header record or a first move.
using RecordVisitor =
    std::function<void(const ProgramItem& item, const ProgramGeometry& g, const PlotMove* move)>;

// ScanMoves that also hands each record to `record`, before its moves go to `visit`.
bool ScanRecordsAndMoves(const ProgramSource& source, const std::string& path, ProgramGeometry& g,
                         ProgramSplit& split, const std::function<void(const PlotMove&)>& visit,
                         const RecordVisitor& record, ScanProgress* progress, std::string& error);

// The angle of `move`'s start around its centre and its signed sweep (radians, counter-
// clockwise positive), and its radius to the end point; false for a move without a centre.
bool ArcOf(const PlotMove& move, double& startAngle, double& sweep, double& radius);

// The point at fraction t (0..1) along an arc move; Z changes linearly with the angle.
Point3 PointOnArc(const PlotMove& move, double startAngle, double sweep, double radius, double t);

}  // namespace usipost::cli
