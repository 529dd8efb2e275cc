// Cutter radius compensation (G41, G42, G41.1, G42.1, G40): the state of the stage that moves
// the programmed path by the tool radius to its left or right in the plane (XY or XZ). It stands between
// the interpreter's moves and the record writer, holding back the last move until the next one
// shows whether their corner is convex (an arc about the programmed corner is put in) or concave
// (both moves end at the crossing of their offset paths).
#pragma once

#include <vector>

namespace usipost::gcode {

enum CompensationSide { kCompensationOff = 0, kCompensationLeft = 1, kCompensationRight = 2 };

// A move held back: its end may still move to a concave corner.
struct HeldMove {
  int kind;  // 0 traverse, 1 feed, 2 arc
  double start[3], end[3];
  double centre[2];  // arcs
  bool clockwise;
  int extraTurns;  // whole turns beyond the first (full circles)
  int column;
};

// The offset path of the last move in the plane, for the next corner.
struct OffsetPath {
  bool arc = false;
  double start[2] = {0, 0};      // where the tool began it (the start of a held line)
  double point[2] = {0, 0};      // a point of a line (the end of the entry move's offset line)
  double direction[2] = {1, 0};  // a line's unit direction
  double centre[2] = {0, 0};     // an arc's centre and radius
  double radius = 0;
  bool clockwise = false;
  bool fromCrossing = false;  // its start is the crossing of a concave corner
};

// Points of the stage are in the coordinates of its plane: a, b (the plane's axes, a x b its
// normal) and the normal, as kPlaneAxes orders them.
struct CutterCompensation {
  int side = kCompensationOff;
  int plane = 0;  // 0 XY (G17), 1 XZ (G18)
  double radius = 0;       // mm
  bool firstMove = false;  // the next move in the plane is the entry move
  bool exiting = false;    // G40 was given: the next move in the plane leaves the offset path
  bool engaged = false;    // side or exiting: moves go through the stage
  double programmed[3] = {0, 0, 0};  // the programmed point the last move ended at (mm)
  double current[3] = {0, 0, 0};     // where the tool ends its last move (mm)
  bool hasPath = false;
  // The last corner turned was concave, the held move not the entry move: the move after it
  // starts at their crossing, and must not run backwards from there.
  bool cornerCrossed = false;
  bool entryHeld = false;  // the move held is the entry move
  OffsetPath path;
  std::vector<HeldMove> held;  // the last move in the plane and the moves along Z after it
};

}  // namespace usipost::gcode
