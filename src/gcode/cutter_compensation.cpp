// Cutter radius compensation in the XY or XZ plane, computed as the reference interpreter computes
// it: the entry move ends a radius beside the end of its line (or arc), each later move follows its
// offset path; a convex corner gets an arc about the programmed corner, a concave one moves the
// held move's end to the crossing of the two offset paths (refused when the tool cannot reach it
// without cutting into the part); the move after G40 goes straight to its programmed end.
#include "gcode/cutter_compensation.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "gcode/program_state.h"

namespace usipost::gcode {

namespace {

constexpr double kPi = std::numbers::pi;
// A corner turning by less than this (radians) is taken as tangent: no arc, no crossing.
constexpr double kTangentCorner = 0.05;
constexpr double kSamePoint = 1e-9;       // mm
constexpr double kRadiusRounding = 1e-6;  // relative: a diameter kept in single precision
// Moves along Z alone held behind one move in the plane; more means a program that never moves
// in the plane again.
constexpr size_t kMaxHeldMoves = 100000;

constexpr const char* kGougeRefusal =
    "cutter compensation cannot follow this concave corner: the tool (radius %.4f mm) would cut "
    "into the part before it reaches it";

bool Fail(ImportState& state, int column, const char* message) {
  return SetError(&state.error, column, "%s", message);
}

double Angle(double x, double y) { return std::atan2(y, x); }

// The angle in (-pi/2, 3pi/2].
double CornerWindow(double a) {
  while (a <= -kPi / 2) a += 2 * kPi;
  while (a > 3 * kPi / 2) a -= 2 * kPi;
  return a;
}

// Points between the program's axes and the plane's (a, b, normal).
void ToPlane(const CutterCompensation& c, const double xyz[3], double out[3]) {
  const PlaneAxes& p = kPlaneAxes[c.plane];
  out[0] = xyz[p.a];
  out[1] = xyz[p.b];
  out[2] = xyz[p.normal];
}

void FromPlane(const CutterCompensation& c, const double plane[3], double out[3]) {
  const PlaneAxes& p = kPlaneAxes[c.plane];
  out[p.a] = plane[0];
  out[p.b] = plane[1];
  out[p.normal] = plane[2];
}

bool SamePlanePoint(const double a[3], const double b[3]) {
  return std::fabs(a[0] - b[0]) < kSamePoint && std::fabs(a[1] - b[1]) < kSamePoint;
}

// The sweep of an arc from `start` to `end` about `centre` in its direction (radians, signed).
double SweepOf(const HeldMove& m) {
  const double a0 = Angle(m.start[0] - m.centre[0], m.start[1] - m.centre[1]);
  const double a1 = Angle(m.end[0] - m.centre[0], m.end[1] - m.centre[1]);
  double sweep = a1 - a0;
  if (m.clockwise) {
    while (sweep >= -kSamePoint) sweep -= 2 * kPi;
    if (sweep < -2 * kPi + kSamePoint && !SamePlanePoint(m.start, m.end)) sweep += 2 * kPi;
  } else {
    while (sweep <= kSamePoint) sweep += 2 * kPi;
    if (sweep > 2 * kPi - kSamePoint && !SamePlanePoint(m.start, m.end)) sweep -= 2 * kPi;
  }
  return sweep + (m.clockwise ? -2 * kPi : 2 * kPi) * m.extraTurns;
}

bool WriteHeld(ImportState& state, const HeldMove& m) {
  const CutterCompensation& c = state.comp;
  double end[3];
  FromPlane(c, m.end, end);
  if (m.kind == 0) return WriteTraverse(state, end);
  if (m.kind == 1) return WriteFeed(state, end);
  ArcFeed arc{};
  FromPlane(c, m.start, arc.start);
  for (int i = 0; i < 3; ++i) arc.end[i] = end[i];
  arc.plane = c.plane;
  arc.ca = m.centre[0];
  arc.cb = m.centre[1];
  arc.sweep = SweepOf(m);
  arc.clockwise = m.clockwise;
  arc.column = m.column;
  return WriteArc(state, arc);
}

bool Hold(ImportState& state, const HeldMove& m) {
  CutterCompensation& c = state.comp;
  if (c.held.size() >= kMaxHeldMoves) {
    return SetError(&state.error, m.column,
                    "more than %zu moves along Z alone under cutter compensation", kMaxHeldMoves);
  }
  c.held.push_back(m);
  for (int i = 0; i < 3; ++i) c.current[i] = m.end[i];
  return true;
}

HeldMove StraightTo(int kind, const double start[3], double x, double y, double z) {
  HeldMove m{};
  m.kind = kind;
  for (int i = 0; i < 3; ++i) m.start[i] = start[i];
  m.end[0] = x;
  m.end[1] = y;
  m.end[2] = z;
  m.column = 1;
  return m;
}

// The crossing of the held move's offset path with the next one's nearest to `near`; false
// when they do not cross.
struct Crossing {
  double x, y;
};

// Where two offset paths cross: none, one (two lines) or two (a circle and a line or circle).
struct Crossings {
  int count = 0;
  Crossing at[2];
};

Crossings LineCircle(const double p[2], const double d[2], const double c[2], double r) {
  Crossings out;
  const double px = p[0] - c[0], py = p[1] - c[1];
  const double b = d[0] * px + d[1] * py;
  const double disc = b * b - (px * px + py * py - r * r);
  if (disc < 0) return out;
  const double root = std::sqrt(disc);
  for (double t : {-b - root, -b + root}) out.at[out.count++] = {p[0] + t * d[0], p[1] + t * d[1]};
  return out;
}

Crossings CircleCircle(const double c0[2], double r0, const double c1[2], double r1) {
  Crossings out;
  const double dx = c1[0] - c0[0], dy = c1[1] - c0[1];
  const double d = std::hypot(dx, dy);
  if (d < kSamePoint || d > r0 + r1 || d < std::fabs(r0 - r1)) return out;
  const double a = (r0 * r0 - r1 * r1 + d * d) / (2 * d);
  const double h = std::sqrt(std::fmax(0, r0 * r0 - a * a));
  const double mx = c0[0] + a * dx / d, my = c0[1] + a * dy / d;
  out.at[out.count++] = {mx + h * dy / d, my - h * dx / d};
  out.at[out.count++] = {mx - h * dy / d, my + h * dx / d};
  return out;
}

// The next move's offset path: a line through `start` along `direction`, or a circle.
struct NextPath {
  bool arc;
  double point[2];
  double direction[2];
  double centre[2];
  double radius;
  bool clockwise;
};

Crossings Cross(const OffsetPath& held, const NextPath& next) {
  if (!held.arc && !next.arc) {
    Crossings out;
    const double* d0 = held.direction;
    const double* d1 = next.direction;
    const double cross = d0[0] * d1[1] - d0[1] * d1[0];
    if (std::fabs(cross) < 1e-12) return out;
    const double wx = next.point[0] - held.point[0], wy = next.point[1] - held.point[1];
    const double t = (wx * d1[1] - wy * d1[0]) / cross;
    out.at[out.count++] = {held.point[0] + t * d0[0], held.point[1] + t * d0[1]};
    return out;
  }
  if (!held.arc) return LineCircle(held.point, held.direction, next.centre, next.radius);
  if (!next.arc) return LineCircle(next.point, next.direction, held.centre, held.radius);
  return CircleCircle(held.centre, held.radius, next.centre, next.radius);
}

// The crossing must lie on the held move, after its start and before its end: otherwise the held
// move would run backwards, or on past its end, cutting into the part.
bool ReachesCrossing(const CutterCompensation& c, const Crossing& x) {
  const OffsetPath& p = c.path;
  if (!p.arc) {  // between the start and the end it would have had: a concave corner shortens
    const double along = (x.x - p.start[0]) * p.direction[0] + (x.y - p.start[1]) * p.direction[1];
    const double end =
        (c.current[0] - p.start[0]) * p.direction[0] + (c.current[1] - p.start[1]) * p.direction[1];
    return along > 0 && along <= end + 1e-6;
  }
  const double a0 = Angle(p.start[0] - p.centre[0], p.start[1] - p.centre[1]);
  const double a1 = Angle(c.current[0] - p.centre[0], c.current[1] - p.centre[1]);
  const double ax = Angle(x.x - p.centre[0], x.y - p.centre[1]);
  const auto along = [&](double a) {  // angle from the start in the arc's direction, [0, 2pi)
    double s = p.clockwise ? a0 - a : a - a0;
    while (s < 0) s += 2 * kPi;
    while (s >= 2 * kPi) s -= 2 * kPi;
    return s;
  };
  return along(ax) > 0 && along(ax) <= along(a1) + 1e-6;
}

// A held line that starts at the crossing of a concave corner (not one with the entry move)
// must still run the way it was programmed: a start moved on past its end would cut back into
// the part. (An arc whose start moved past its end is cut the long way round, as the reference
// cuts it; and so is such a line before an arc.)
bool RunsForward(const CutterCompensation& c) {
  const OffsetPath& p = c.path;
  if (!p.fromCrossing || p.arc) return true;
  return (c.current[0] - p.start[0]) * p.direction[0] +
             (c.current[1] - p.start[1]) * p.direction[1] >
         -1e-9;
}

// Moves the end of the held move in the plane, and of the moves along Z after it, to `x`.
void MoveHeldEnd(CutterCompensation& c, const Crossing& x) {
  for (HeldMove& m : c.held) {
    m.end[0] = x.x;
    m.end[1] = x.y;
  }
  for (size_t i = 1; i < c.held.size(); ++i) {
    c.held[i].start[0] = x.x;
    c.held[i].start[1] = x.y;
  }
  c.current[0] = x.x;
  c.current[1] = x.y;
}

}  // namespace

bool FlushCompensation(ImportState& state) {
  CutterCompensation& c = state.comp;
  for (const HeldMove& m : c.held) {
    if (!WriteHeld(state, m)) return false;
  }
  c.held.clear();
  return true;
}

namespace {

// The corner between the held move and the next, which starts at the programmed point `p0` and
// whose offset path starts at `mid`: an arc about p0 when convex, the crossing when concave.
// `start` gets where the next move starts.
bool TurnCorner(ImportState& state, const double p0[3], const double mid[2], const NextPath& next,
                int column, double start[3]) {
  CutterCompensation& c = state.comp;
  const bool left = c.side == kCompensationLeft;
  const double alpha = Angle(mid[0] - p0[0], mid[1] - p0[1]);
  const double gamma = Angle(c.current[0] - p0[0], c.current[1] - p0[1]);
  const double beta = CornerWindow(left ? gamma - alpha : alpha - gamma);
  for (int i = 0; i < 3; ++i) start[i] = c.current[i];
  // Nearly turning back where the tool runs outside an arc (the held one before a line, the next
  // one after any move), the moves cross each other's offset paths (an "h" shape): concave.
  const bool outsideArc =
      next.arc ? left == next.clockwise : c.path.arc && left == c.path.clockwise;
  const bool turningBack = beta > kPi - kTangentCorner && outsideArc;
  if (c.hasPath && (beta < -kTangentCorner || beta > kPi + kTangentCorner || turningBack)) {
    // The crossing the held move reaches, the nearest to its end.
    const Crossings crossings = Cross(c.path, next);
    Crossing x{};
    double nearest = INFINITY;
    for (int i = 0; i < crossings.count; ++i) {
      const Crossing& at = crossings.at[i];
      const double distance = std::hypot(at.x - c.current[0], at.y - c.current[1]);
      if (distance < nearest && ReachesCrossing(c, at)) {
        nearest = distance;
        x = at;
      }
    }
    if (nearest == INFINITY) return SetError(&state.error, column, kGougeRefusal, c.radius);
    MoveHeldEnd(c, x);
    start[0] = x.x;
    start[1] = x.y;
    c.cornerCrossed = !c.entryHeld;
    return FlushCompensation(state);
  }
  c.cornerCrossed = false;
  // Checked, as the reference checks it, where a line follows.
  if (c.hasPath && !next.arc && !RunsForward(c)) {
    return SetError(&state.error, column, kGougeRefusal, c.radius);
  }
  if (!FlushCompensation(state)) return false;
  if (beta > kTangentCorner) {
    HeldMove corner{};
    corner.kind = 2;
    for (int i = 0; i < 3; ++i) corner.start[i] = corner.end[i] = c.current[i];
    corner.end[0] = mid[0];
    corner.end[1] = mid[1];
    corner.centre[0] = p0[0];
    corner.centre[1] = p0[1];
    corner.clockwise = left;
    corner.column = column;
    if (!WriteHeld(state, corner)) return false;
    start[0] = mid[0];
    start[1] = mid[1];
  }
  return true;
}

// A move along Z alone keeps the tool where it stands in the plane.
bool HoldAlongZ(ImportState& state, int kind, const double end[3]) {
  CutterCompensation& c = state.comp;
  for (int i = 0; i < 3; ++i) c.programmed[i] = end[i];
  return Hold(state, StraightTo(kind, c.current, c.current[0], c.current[1], end[2]));
}

// The move after G40: straight from where the tool stands to the programmed end.
bool LeaveCompensation(ImportState& state, int kind, const double end[3]) {
  CutterCompensation& c = state.comp;
  if (!FlushCompensation(state)) return false;
  c.exiting = false;
  c.engaged = false;
  c.hasPath = false;
  return kind == 0 ? WriteTraverse(state, end) : WriteFeed(state, end);
}

}  // namespace

bool CompensatedStraight(ImportState& state, int kind, const double programEnd[3]) {
  CutterCompensation& c = state.comp;
  double end[3];
  ToPlane(c, programEnd, end);
  if (c.exiting || c.radius == 0) {  // a tool without radius follows the programmed path
    for (int i = 0; i < 3; ++i) c.programmed[i] = c.current[i] = end[i];
    if (c.exiting) return LeaveCompensation(state, kind, programEnd);
    return kind == 0 ? WriteTraverse(state, programEnd) : WriteFeed(state, programEnd);
  }
  const double* p0 = c.programmed;
  if (SamePlanePoint(p0, end)) return HoldAlongZ(state, kind, end);
  const bool left = c.side == kCompensationLeft;
  const double r = c.radius;
  const double* from = c.firstMove ? c.current : p0;
  const double length = std::hypot(end[0] - from[0], end[1] - from[1]);
  // A table's diameter may stand a rounding below the radius the entry move was made for.
  if (c.firstMove && length < r * (1 - kRadiusRounding)) {
    return SetError(&state.error, 1,
                    "the entry move of cutter compensation must not be shorter than the tool "
                    "radius (%.4f mm)",
                    r);
  }
  const double dx = (end[0] - from[0]) / length, dy = (end[1] - from[1]) / length;
  const double nx = left ? -dy : dy, ny = left ? dx : -dx;  // towards the offset side
  const double endX = end[0] + r * nx, endY = end[1] + r * ny;
  double start[3];
  if (c.firstMove) {
    if (!FlushCompensation(state)) return false;
    for (int i = 0; i < 3; ++i) start[i] = c.current[i];
    c.firstMove = false;
    c.cornerCrossed = false;
    c.entryHeld = true;
  } else {
    const double mid[2] = {p0[0] + r * nx, p0[1] + r * ny};
    const NextPath next{false, {mid[0], mid[1]}, {dx, dy}, {0, 0}, 0, false};
    if (!TurnCorner(state, p0, mid, next, 1, start)) return false;
    c.entryHeld = false;
  }
  c.path = OffsetPath{};
  c.path.start[0] = start[0];
  c.path.start[1] = start[1];
  c.path.point[0] = endX;
  c.path.point[1] = endY;
  c.path.direction[0] = dx;
  c.path.direction[1] = dy;
  c.path.fromCrossing = c.cornerCrossed;
  c.hasPath = true;
  for (int i = 0; i < 3; ++i) c.programmed[i] = end[i];
  return Hold(state, StraightTo(kind, start, endX, endY, end[2]));
}

namespace {

// The offset path of the arc `m` now held, for the next corner.
void ArcPath(CutterCompensation& c, const HeldMove& m) {
  c.path = OffsetPath{};
  c.path.arc = true;
  c.path.start[0] = m.start[0];
  c.path.start[1] = m.start[1];
  c.path.centre[0] = m.centre[0];
  c.path.centre[1] = m.centre[1];
  c.path.radius = std::hypot(m.end[0] - m.centre[0], m.end[1] - m.centre[1]);
  c.path.clockwise = m.clockwise;
  c.path.fromCrossing = c.cornerCrossed;
  c.hasPath = true;
}

}  // namespace

bool CompensatedArc(ImportState& state, const ArcFeed& arc) {
  CutterCompensation& c = state.comp;
  if (c.exiting) {
    return Fail(state, arc.column,
                "the move after G40 must be straight: an arc cannot leave the offset path");
  }
  if (c.radius == 0) {
    ToPlane(c, arc.end, c.programmed);
    ToPlane(c, arc.end, c.current);
    return WriteArc(state, arc);
  }
  double arcEnd[3];
  ToPlane(c, arc.end, arcEnd);
  const bool left = c.side == kCompensationLeft;
  const double r = c.radius;
  const double cc[2] = {arc.ca, arc.cb};
  const double* p0 = c.programmed;
  const double* p1 = arcEnd;
  const double startRadius = std::hypot(p0[0] - cc[0], p0[1] - cc[1]);
  const double endRadius = std::hypot(p1[0] - cc[0], p1[1] - cc[1]);
  // The tool runs outside the arc when it is on the arc's left going clockwise.
  const double grow = (left == arc.clockwise) ? r : -r;
  // An arc of the tool's own radius leaves the tool turning on the spot (a hole milled to size).
  if (startRadius + grow < -r * kRadiusRounding || endRadius + grow < -r * kRadiusRounding) {
    return SetError(&state.error, arc.column,
                    "cutter compensation cannot follow the inside of an arc whose radius is "
                    "smaller than the tool radius (%.4f mm)",
                    r);
  }
  HeldMove m{};
  m.kind = 2;
  m.clockwise = arc.clockwise;
  m.column = arc.column;
  const double endScale = std::fmax(0, endRadius + grow) / endRadius;
  m.end[0] = cc[0] + (p1[0] - cc[0]) * endScale;
  m.end[1] = cc[1] + (p1[1] - cc[1]) * endScale;
  m.end[2] = p1[2];
  const double sweep = std::fabs(arc.sweep);
  m.extraTurns = static_cast<int>(std::floor(sweep / (2 * kPi) - 1e-9));
  if (m.extraTurns < 0) m.extraTurns = 0;
  if (c.firstMove) {
    // The entry arc ends on the offset path; its centre moves along the radius to that end so
    // that the arc starts where the tool stands.
    if (!FlushCompensation(state)) return false;
    const double ux = (p1[0] - cc[0]) / endRadius, uy = (p1[1] - cc[1]) / endRadius;
    const double ex = m.end[0] - cc[0], ey = m.end[1] - cc[1];
    const double sx = c.current[0] - cc[0], sy = c.current[1] - cc[1];
    const double across = ux * (m.end[0] - c.current[0]) + uy * (m.end[1] - c.current[1]);
    if (std::fabs(across) < kSamePoint) {
      return Fail(state, arc.column, "the entry arc of cutter compensation has no centre");
    }
    const double t = (ex * ex + ey * ey - sx * sx - sy * sy) / (2 * across);
    m.centre[0] = cc[0] + t * ux;
    m.centre[1] = cc[1] + t * uy;
    for (int i = 0; i < 3; ++i) m.start[i] = c.current[i];
    c.firstMove = false;
    c.cornerCrossed = false;
    c.entryHeld = true;
  } else {
    const double startScale = std::fmax(0, startRadius + grow) / startRadius;
    const double mid[2] = {cc[0] + (p0[0] - cc[0]) * startScale,
                           cc[1] + (p0[1] - cc[1]) * startScale};
    const NextPath next{
        true, {0, 0}, {0, 0}, {cc[0], cc[1]}, std::fmax(0, startRadius + grow), arc.clockwise};
    if (!TurnCorner(state, p0, mid, next, arc.column, m.start)) return false;
    c.entryHeld = false;
    m.centre[0] = cc[0];
    m.centre[1] = cc[1];
  }
  ArcPath(c, m);
  for (int i = 0; i < 3; ++i) c.programmed[i] = p1[i];
  return Hold(state, m);
}

namespace {

// The diameter G41 or G42 compensates by: G41.1 and G42.1 give it in D (program units); G41 and
// G42 take that of the tool D names, else of the tool cutting, from the tool data. -1 and
// state.error filled when there is none.
double CompensationDiameter(ImportState& state, const BlockWords& w, const BlockCode& code) {
  if (code.code == 411 || code.code == 421) {
    if (!Has(w, 'D') || !(Value(w, 'D') >= 0)) {
      Fail(state, code.column, "G41.1 and G42.1 need the tool diameter D (from 0)");
      return -1;
    }
    return Value(w, 'D') * state.unitMm;
  }
  const double d = Has(w, 'D') ? Value(w, 'D') : std::strtod(state.tool + 1, nullptr);
  if (!(d >= 0) || d != std::floor(d) || d > 99999999) {
    Fail(state, Column(w, 'D'), "the tool number D of G41 and G42 must be a whole number from 0");
    return -1;
  }
  const int tool = static_cast<int>(d);
  for (const auto& [number, set] : state.toolDiameters) {
    if (number == tool) return set;
  }
  const ImportOptions& o = state.options;
  const double diameter = o.toolDiameterMm != nullptr ? o.toolDiameterMm(o.toolContext, tool) : -1;
  if (diameter >= 0) return diameter;
  if (tool == 0) return 0;  // no tool: nothing to compensate by
  SetError(&state.error, code.column,
           "the diameter of tool T%d is not known: give it in the tool database, in a tool table "
           "(--tool-table FILE) or by G41.1/G42.1 D",
           tool);
  return -1;
}

}  // namespace

bool SetCompensation(ImportState& state, const BlockWords& w, const BlockCode& code) {
  CutterCompensation& c = state.comp;
  if (code.code == 400) {
    if (c.side == kCompensationOff) return true;
    c.side = kCompensationOff;
    c.exiting = true;
    return FlushCompensation(state);
  }
  if (c.side != kCompensationOff) {
    return Fail(state, code.column,
                "cutter compensation is already on: G40 must end it before it starts again");
  }
  if (state.plane != 170 && state.plane != 180) {
    return Fail(state, code.column,
                "cutter compensation can only be imported in the XY (G17) and XZ (G18) planes");
  }
  const double diameter = CompensationDiameter(state, w, code);
  if (diameter < 0) return false;
  if (!state.startReady && !RequireKnownStart(state, code.column, "cutter compensation")) {
    return false;
  }
  c.side = code.code / 10 == 41 ? kCompensationLeft : kCompensationRight;
  c.radius = diameter / 2;
  c.firstMove = true;
  c.engaged = true;
  c.hasPath = false;
  if (c.exiting && state.plane != 170 + 10 * c.plane) {
    return Fail(state, code.column, "the move after G40 must leave the offset path first");
  }
  c.plane = state.plane == 180 ? 1 : 0;
  ToPlane(c, state.pos, c.programmed);
  if (!c.exiting) ToPlane(c, state.pos, c.current);
  c.exiting = false;
  return true;
}

}  // namespace usipost::gcode
