// The moves the interpreter makes, handed on through one narrow interface: a straight traverse
// (rapid), a straight feed and an arc feed, all in millimetres in the program's work
// coordinates. The record writer turns them into path records; the differential test against
// the reference interpreter reads them as they come.
#pragma once

namespace usipost::gcode {

// An arc from `start` to `end` about the centre (ca, cb) in the axes a, b of its plane (G17: X,
// Y; G18: Z, X; G19: Y, Z). The coordinate along the plane's normal changes evenly (helical).
struct ArcFeed {
  double start[3];
  double end[3];
  int plane;       // 0 G17, 1 G18, 2 G19
  double ca, cb;   // centre in the plane's axes
  double sweep;    // signed angle in radians: negative clockwise; +-2 pi and more for full turns
  bool clockwise;  // G2
  int column;      // column of the block's first word, for errors of the writer
  // The radii at start and end and the start angle, when the maker of the arc computed them from
  // these very points (so that the writer need not again); else the writer computes them.
  bool shapeGiven = false;
  double startRadius, endRadius, startAngle;
};

// Each returns false with the import's error filled when the move cannot be taken.
struct MoveSink {
  void* context = nullptr;
  bool (*traverse)(void* context, const double end[3]) = nullptr;
  bool (*feed)(void* context, const double end[3]) = nullptr;
  bool (*arc)(void* context, const ArcFeed& arc) = nullptr;
  // The program changed its coordinate system (G10, G5x, G92, G52): the tool, where it stands,
  // reads `position` in the new one.
  void (*reframe)(void* context, const double position[3]) = nullptr;
  // The feed moves between a call with `begins` and one without approximate a curve (a spline)
  // that the moves' ends lie on.
  void (*curve)(void* context, bool begins) = nullptr;
};

// Axes of the three planes: a then b (a x b is the normal).
struct PlaneAxes {
  int a, b, normal;
};
inline constexpr PlaneAxes kPlaneAxes[3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};

}  // namespace usipost::gcode
