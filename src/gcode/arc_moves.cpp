// Arcs of a program. The centre comes from I, J, K (offsets from the start, or absolute under
// G90.1) or from the radius R, on the side its sign says. XY arcs become arc records, split into
// equal pieces of at most half a turn, because the module turns an arc of more than 4.7 radians
// into one straight move. Helical arcs and arcs in the XZ and YZ planes become lines within the
// import's tolerance.
#include <cmath>
#include <numbers>

#include "gcode/program_state.h"

namespace usipost::gcode {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSamePointMm = 1e-9;        // points closer than this are one point
constexpr long long kMaxArcLines = 1000000;  // lines for one arc at the tolerance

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

// Writes an XY arc as arc records of at most half a turn each.
bool WriteArcRecords(ImportState& state, const ArcShape& arc, const double start[3],
                     const double end[3], bool clockwise) {
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(arc.sweep) / kPi - 1e-9)));
  if (pieces > 1) ++state.counts.arcsSplit;
  const double centre[3] = {arc.ca, arc.cb, start[2]};
  const unsigned char type = clockwise ? kClockwiseArcRecord : kCounterClockwiseArcRecord;
  for (int k = 1; k < pieces; ++k) {
    const double f = static_cast<double>(k) / pieces;
    const double angle = arc.startAngle + arc.sweep * f;
    const double radius = arc.startRadius + (arc.endRadius - arc.startRadius) * f;
    const double point[3] = {arc.ca + radius * std::cos(angle), arc.cb + radius * std::sin(angle),
                             start[2]};
    if (!EmitRecord(state, type, point, centre)) return false;
  }
  return EmitRecord(state, type, end, centre);
}

// Writes an arc as lines: no point of the arc lies further than the tolerance from them. The
// radius and the coordinate along the normal change evenly from start to end.
bool WriteArcLines(ImportState& state, const ArcPlane& plane, const ArcShape& arc,
                   const double start[3], const double end[3], int column) {
  const double radius = std::max(arc.startRadius, arc.endRadius);
  const double tolerance = state.options.toleranceMm;
  double step = kPi / 2;
  if (tolerance < radius) step = std::min(step, 2 * std::acos(1 - tolerance / radius));
  const double count = std::ceil(std::fabs(arc.sweep) / step);
  if (!(count <= kMaxArcLines)) {
    return SetError(&state.error, column,
                    "the arc needs more than %lld lines at the tolerance %g mm", kMaxArcLines,
                    tolerance);
  }
  const long long lines = std::max(1LL, static_cast<long long>(count));
  ++state.counts.arcsAsLines;
  state.counts.arcLines += lines;
  static constexpr double kNoCentre[3] = {0, 0, 0};
  for (long long k = 1; k < lines; ++k) {
    const double f = static_cast<double>(k) / static_cast<double>(lines);
    const double angle = arc.startAngle + arc.sweep * f;
    const double r = arc.startRadius + (arc.endRadius - arc.startRadius) * f;
    double point[3];
    point[plane.a] = arc.ca + r * std::cos(angle);
    point[plane.b] = arc.cb + r * std::sin(angle);
    point[plane.normal] = start[plane.normal] + (end[plane.normal] - start[plane.normal]) * f;
    if (!EmitRecord(state, kLineRecord, point, kNoCentre)) return false;
  }
  return EmitRecord(state, kLineRecord, end, kNoCentre);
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
    return SetError(&state.error, Column(w, plane.notInPlane), "%c is no arc centre word in the %s",
                    plane.notInPlane, plane.name);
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
  const bool helical = std::fabs(end[plane.normal] - start[plane.normal]) > kSamePointMm;
  double startPoint[3] = {start[0], start[1], start[2]};
  for (int i = 0; i < 3; ++i) state.pos[i] = end[i];
  if (helical || state.plane != 170) {
    return WriteArcLines(state, plane, arc, startPoint, end, column);
  }
  return WriteArcRecords(state, arc, startPoint, end, clockwise);
}

}  // namespace usipost::gcode
