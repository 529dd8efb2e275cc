// Arcs of a program. The centre comes from I, J, K (offsets from the start, or absolute under
// G90.1) or from the radius R, on the side its sign says; the arc, with its signed sweep, goes to
// the record writer as an arc feed.
#include <cmath>
#include <numbers>

#include "gcode/program_state.h"

namespace usipost::gcode {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSamePointMm = 1e-9;        // points closer than this are one point

// The plane of an arc: its two axes (a then b, so that a x b is the normal) and the centre words.
struct ArcPlane {
  int a, b, normal;       // axis indices
  char offsetA, offsetB;  // centre words along a and b
  char notInPlane;        // the centre word along the normal, refused
  const char* name;       // for messages
};

constexpr ArcPlane kPlanes[] = {
    {0, 1, 2, 'I', 'J', 'K', "XY plane (G17)"},
    {2, 0, 1, 'K', 'I', 'J', "XZ plane (G18)"},
    {1, 2, 0, 'J', 'K', 'I', "YZ plane (G19)"},
};

const ArcPlane& PlaneOf(const ImportState& state) {
  return kPlanes[state.plane == 180 ? 1 : state.plane == 190 ? 2 : 0];
}

// An arc in plane coordinates: centre, radii at start and end, start angle and signed sweep.
struct ArcShape {
  double ca, cb;
  double startRadius, endRadius;
  double startAngle;
  double sweep;  // negative clockwise; a whole turn when the end is the start
};

// The centre from R: on the right of the chord (seen from start to end) for a clockwise arc
// with positive R and a counter-clockwise one with negative R (the shorter and the longer arc),
// on the left otherwise.
bool CentreFromRadius(ImportState& state, const BlockWords& w, double sa, double sb, double ea,
                      double eb, bool clockwise, double* ca, double* cb) {
  const double r = Value(w, 'R') * state.unitMm;
  const int column = Column(w, 'R');
  const double da = ea - sa, db = eb - sb;
  const double d = std::hypot(da, db);
  if (d <= kSamePointMm) {
    return SetError(&state.error, column,
                    "an arc given by its radius R cannot end where it starts: give the centre "
                    "with I, J or K for a full circle");
  }
  if (r == 0) return SetError(&state.error, column, "R0 is no arc radius");
  const double half = d / 2;
  double h = 0;
  if (std::fabs(r) < half) {
    if (half - std::fabs(r) > state.options.toleranceMm) {
      return SetError(&state.error, column,
                      "the radius %.4f mm is smaller than half the distance to the end point "
                      "(%.4f mm)",
                      std::fabs(r), half);
    }
  } else {
    h = std::sqrt(r * r - half * half);
  }
  const double side = (clockwise == (r > 0)) ? 1.0 : -1.0;
  *ca = sa + da / 2 + side * h * (db / d);
  *cb = sb + db / 2 - side * h * (da / d);
  return true;
}

bool CentreFromOffsets(ImportState& state, const BlockWords& w, const ArcPlane& plane, double sa,
                       double sb, double* ca, double* cb) {
  const bool hasA = Has(w, plane.offsetA), hasB = Has(w, plane.offsetB);
  const double oa = hasA ? Value(w, plane.offsetA) * state.unitMm : 0;
  const double ob = hasB ? Value(w, plane.offsetB) * state.unitMm : 0;
  if (state.centreAbsolute) {
    if (!hasA || !hasB) {
      return SetError(&state.error, Column(w, hasA ? plane.offsetA : plane.offsetB),
                      "an absolute arc centre (G90.1) needs both %c and %c", plane.offsetA,
                      plane.offsetB);
    }
    *ca = oa;
    *cb = ob;
  } else {
    *ca = sa + oa;
    *cb = sb + ob;
  }
  return true;
}

}  // namespace

bool MoveArc(ImportState& state, const double end[3], const BlockWords& w, bool clockwise) {
  const ArcPlane& plane = PlaneOf(state);
  int column = 1;
  for (char c : {'X', 'Y', 'Z', plane.offsetA, plane.offsetB, 'R'}) {
    if (Has(w, c)) {
      column = Column(w, c);
      break;
    }
  }
  if (!RequireKnownStart(state, column, "an arc")) return false;
  if (Has(w, plane.notInPlane)) {
    // Posts for printers and grbl write K0 on every XY arc: a zero along the normal says nothing.
    if (Value(w, plane.notInPlane) != 0) {
      return SetError(&state.error, Column(w, plane.notInPlane),
                      "%c is no arc centre word in the %s", plane.notInPlane, plane.name);
    }
    NoteDialect(state, kNormalCentreZero);
  }
  const bool hasOffsets = Has(w, plane.offsetA) || Has(w, plane.offsetB);
  if (Has(w, 'R') && hasOffsets) {
    return SetError(&state.error, Column(w, 'R'),
                    "an arc takes either its radius R or its centre %c, %c, not both",
                    plane.offsetA, plane.offsetB);
  }
  if (!Has(w, 'R') && !hasOffsets) {
    return SetError(&state.error, column, "an arc needs its centre (%c, %c) or its radius (R)",
                    plane.offsetA, plane.offsetB);
  }
  const double* start = state.pos;
  const double sa = start[plane.a], sb = start[plane.b];
  const double ea = end[plane.a], eb = end[plane.b];
  ArcShape arc{};
  const bool byRadius = Has(w, 'R');
  if (byRadius ? !CentreFromRadius(state, w, sa, sb, ea, eb, clockwise, &arc.ca, &arc.cb)
               : !CentreFromOffsets(state, w, plane, sa, sb, &arc.ca, &arc.cb)) {
    return false;
  }
  arc.startRadius = std::hypot(sa - arc.ca, sb - arc.cb);
  arc.endRadius = std::hypot(ea - arc.ca, eb - arc.cb);
  if (arc.startRadius <= kSamePointMm) {
    return SetError(&state.error, column, "the arc has no radius: its centre is its start point");
  }
  if (!byRadius && std::fabs(arc.startRadius - arc.endRadius) > state.options.toleranceMm) {
    return SetError(&state.error, column,
                    "the end point is not on the arc: %.4f mm from the centre at the start, "
                    "%.4f mm at the end",
                    arc.startRadius, arc.endRadius);
  }
  arc.startAngle = std::atan2(sb - arc.cb, sa - arc.ca);
  if (std::hypot(ea - sa, eb - sb) <= kSamePointMm) {
    arc.sweep = clockwise ? -2 * kPi : 2 * kPi;  // a full circle
  } else {
    arc.sweep = std::atan2(eb - arc.cb, ea - arc.ca) - arc.startAngle;
    if (clockwise && arc.sweep >= 0) arc.sweep -= 2 * kPi;
    if (!clockwise && arc.sweep <= 0) arc.sweep += 2 * kPi;
  }
  ArcFeed feed;
  for (int i = 0; i < 3; ++i) {
    feed.start[i] = start[i];
    feed.end[i] = end[i];
  }
  feed.plane = static_cast<int>(&plane - kPlanes);
  feed.ca = arc.ca;
  feed.cb = arc.cb;
  feed.sweep = arc.sweep;
  feed.clockwise = clockwise;
  feed.column = column;
  feed.shapeGiven = true;
  feed.startRadius = arc.startRadius;
  feed.endRadius = arc.endRadius;
  feed.startAngle = arc.startAngle;
  for (int i = 0; i < 3; ++i) state.pos[i] = end[i];
  return Arc(state, feed);
}

}  // namespace usipost::gcode
