// Splines of a program in the XY plane: G5 (a cubic from the start to X, Y with the control
// points I, J off the start and P, Q off the end), G5.1 (a quadratic, its control point I, J off
// the start) and the NURBS of a G5.2 ... G5.3 block, written as feed moves that stay within the
// arc tolerance of the curve.
#include <algorithm>
#include <array>
#include <cmath>

#include "gcode/program_state.h"

namespace usipost::gcode {

namespace {

// More lines than this for one spline means control points that cannot be meant.
constexpr double kMaxSplineLines = 1e6;
// Control points one NURBS block may hold: the block is kept whole until G5.3.
constexpr size_t kMaxNurbsPoints = 100000;
// A NURBS is cut into this many pieces per knot span, each halved while its middle strays.
constexpr int kPiecesPerSpan = 4;
constexpr int kMaxHalvings = 24;

struct Point2 {
  double x, y;
};

// The point at t of the Bezier curve over `n` + 1 control points (de Casteljau).
Point2 BezierPoint(const Point2* control, int n, double t) {
  Point2 p[4];
  std::copy(control, control + n + 1, p);
  for (int level = n; level > 0; --level) {
    for (int i = 0; i < level; ++i) {
      p[i] = {p[i].x + (p[i + 1].x - p[i].x) * t, p[i].y + (p[i + 1].y - p[i].y) * t};
    }
  }
  return p[0];
}

// Lines enough that the polyline through evenly spaced points stays within `tolerance` of the
// curve: a Bezier of degree n strays at most n (n - 1) / 8 times the largest second difference
// of its control points over the square of the number of lines.
double LinesFor(const Point2* control, int n, double tolerance) {
  double largest = 0;
  for (int i = 0; i + 2 <= n; ++i) {
    largest = std::max(largest, std::hypot(control[i + 2].x - 2 * control[i + 1].x + control[i].x,
                                           control[i + 2].y - 2 * control[i + 1].y + control[i].y));
  }
  return std::max(1.0, std::ceil(std::sqrt(n * (n - 1) * largest / (8 * tolerance))));
}

bool SplineWords(ImportState& state, const BlockWords& w, bool cubic, int column) {
  if (state.plane != 170) {
    return SetError(&state.error, column, "splines (G5, G5.1) need the XY plane (G17)");
  }
  if (Has(w, 'Z')) {
    return SetError(&state.error, Column(w, 'Z'), "splines (G5, G5.1) cannot move Z");
  }
  if (state.comp.side != kCompensationOff) {
    return SetError(&state.error, column,
                    "splines (G5, G5.1) cannot be cut under cutter compensation (G41, G42)");
  }
  if (Has(w, 'I') != Has(w, 'J') && cubic) {
    return SetError(&state.error, Column(w, Has(w, 'I') ? 'I' : 'J'),
                    "a cubic spline (G5) needs both I and J, or neither");
  }
  if (cubic && !(Has(w, 'P') && Has(w, 'Q'))) {
    return SetError(&state.error, column, "a cubic spline (G5) needs both P and Q");
  }
  if (!cubic && !Has(w, 'I') && !Has(w, 'J')) {
    return SetError(&state.error, column, "a quadratic spline (G5.1) needs I or J");
  }
  return true;
}

// Draws the curve through the observer's curve marks and feed moves.
struct CurveLines {
  ImportState& state;
  bool Begin() const {
    const MoveSink& o = state.options.observer;
    if (o.curve != nullptr) o.curve(o.context, true);
    return true;
  }
  bool To(double x, double y) const {
    const double to[3] = {x, y, state.pos[2]};
    return MoveFeed(state, to);
  }
  bool End() const {
    const MoveSink& o = state.options.observer;
    if (o.curve != nullptr) o.curve(o.context, false);
    return true;
  }
};

}  // namespace

bool MoveSpline(ImportState& state, const double end[3], const BlockWords& w, int column) {
  const bool cubic = state.motion == 50;
  if (!SplineWords(state, w, cubic, column)) return false;
  const double u = state.unitMm;
  Point2 control[4];
  control[0] = {state.pos[0], state.pos[1]};
  // Without I and J a cubic leaves its start in the direction the previous one ended in.
  const double i = Has(w, 'I') ? Value(w, 'I') * u : cubic ? -state.splineEndOffset[0] : 0;
  const double j = Has(w, 'J') ? Value(w, 'J') * u : cubic ? -state.splineEndOffset[1] : 0;
  control[1] = {control[0].x + i, control[0].y + j};
  const int n = cubic ? 3 : 2;
  if (cubic) {
    state.splineEndOffset[0] = Value(w, 'P') * u;
    state.splineEndOffset[1] = Value(w, 'Q') * u;
    control[2] = {end[0] + state.splineEndOffset[0], end[1] + state.splineEndOffset[1]};
  }
  control[n] = {end[0], end[1]};
  const double lines = LinesFor(control, n, state.options.toleranceMm);
  if (lines > kMaxSplineLines) {
    return SetError(&state.error, column, "the spline's control points lie too far apart");
  }
  const CurveLines out{state};
  out.Begin();
  for (double k = 1; k <= lines; ++k) {
    const Point2 p = k == lines ? control[n] : BezierPoint(control, n, k / lines);
    if (!out.To(p.x, p.y)) return false;
  }
  return out.End();
}

namespace {

// The point at u of the NURBS of the block: the rational B-spline of its order over the clamped
// uniform knots 0 (order times), 1, 2, ..., spans (order times), by de Boor's steps on the
// weighted points.
Point2 NurbsPoint(const NurbsBlock& b, double u) {
  const int k = b.order, n = static_cast<int>(b.points.size()) - 1, spans = n - k + 2;
  const auto knot = [&](int i) { return static_cast<double>(std::clamp(i - k + 1, 0, spans)); };
  int span = std::min(static_cast<int>(std::floor(u)), spans - 1) + k - 1;  // knot(span) <= u
  std::array<double, 3> d[kMaxNurbsOrder];
  for (int j = 0; j < k; ++j) {
    const auto& p = b.points[static_cast<size_t>(span - k + 1 + j)];
    d[j] = {p[0] * p[2], p[1] * p[2], p[2]};
  }
  for (int r = 1; r < k; ++r) {
    for (int j = k - 1; j >= r; --j) {
      const int i = span - k + 1 + j;
      const double left = knot(i), right = knot(i + k - r);
      const double a = right > left ? (u - left) / (right - left) : 0;
      for (int c = 0; c < 3; ++c) d[j][c] = (1 - a) * d[j - 1][c] + a * d[j][c];
    }
  }
  return {d[k - 1][0] / d[k - 1][2], d[k - 1][1] / d[k - 1][2]};
}

double ChordDistance(Point2 q, Point2 a, Point2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  if (len == 0) return std::hypot(q.x - a.x, q.y - a.y);
  const double t = std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / (len * len), 0.0, 1.0);
  return std::hypot(q.x - a.x - t * dx, q.y - a.y - t * dy);
}

// Lines from the curve's point at u0 (a) to its point at u1 (b): halved while a point at an
// eighth of the way strays from the chord beyond nine tenths of the tolerance (the tenth for
// the curve's farthest point falling between them).
bool NurbsLines(const NurbsBlock& blk, const CurveLines& out, double u0, Point2 a, double u1,
                Point2 b, int depth) {
  bool straight = true;
  for (int q = 1; q < 8 && straight && depth < kMaxHalvings; ++q) {
    const Point2 m = NurbsPoint(blk, u0 + (u1 - u0) * q / 8);
    straight = ChordDistance(m, a, b) <= 0.9 * out.state.options.toleranceMm;
  }
  if (straight) return out.To(b.x, b.y);
  const double um = (u0 + u1) / 2;
  const Point2 m = NurbsPoint(blk, um);
  return NurbsLines(blk, out, u0, a, um, m, depth + 1) &&
         NurbsLines(blk, out, um, m, u1, b, depth + 1);
}

}  // namespace

bool OpenNurbs(ImportState& state, const BlockWords& w, int column) {
  NurbsBlock& b = state.nurbs;
  if (b.open) return true;  // a G5.2 inside the block adds its point
  if (state.plane != 170) {
    return SetError(&state.error, column, "a NURBS block (G5.2) needs the XY plane (G17)");
  }
  if (state.comp.side != kCompensationOff) {
    return SetError(&state.error, column,
                    "a NURBS block (G5.2) cannot be cut under cutter compensation (G41, G42)");
  }
  if (!state.startReady && !RequireKnownStart(state, column, "a NURBS block")) return false;
  b.open = true;
  b.order = 3;
  b.line = state.line;
  b.column = column;
  b.points.clear();
  // The tool's position is the first control point; P alone on the G5.2 line is its weight.
  const bool alone = !Has(w, 'X') && !Has(w, 'Y');
  b.points.push_back({state.pos[0], state.pos[1], alone && Has(w, 'P') ? Value(w, 'P') : 1.0});
  return alone ? NurbsOrder(state, w) : true;
}

bool NurbsOrder(ImportState& state, const BlockWords& w) {
  if (!Has(w, 'L')) return true;
  const double l = Value(w, 'L');
  if (!(l >= 2 && l <= kMaxNurbsOrder) || l != std::floor(l)) {
    return SetError(&state.error, Column(w, 'L'),
                    "the order L of a NURBS must be a whole number from 2 to %d", kMaxNurbsOrder);
  }
  state.nurbs.order = static_cast<int>(l);
  return true;
}

bool AddNurbsPoint(ImportState& state, const double end[3], const BlockWords& w, int column) {
  NurbsBlock& b = state.nurbs;
  if (Has(w, 'Z')) return SetError(&state.error, Column(w, 'Z'), "a NURBS cannot move Z");
  if (!Has(w, 'X') || !Has(w, 'Y')) {
    return SetError(&state.error, column, "a control point of a NURBS needs both X and Y");
  }
  const double weight = Has(w, 'P') ? Value(w, 'P') : 1.0;
  if (!(weight > 0)) {
    return SetError(&state.error, Column(w, 'P'),
                    "the weight P of a control point must be above 0");
  }
  if (b.points.size() >= kMaxNurbsPoints) {
    return SetError(&state.error, column, "a NURBS block holds at most %zu control points",
                    kMaxNurbsPoints);
  }
  b.points.push_back({end[0], end[1], weight});
  return NurbsOrder(state, w);
}

bool CloseNurbs(ImportState& state, int column) {
  NurbsBlock& b = state.nurbs;
  if (!b.open) return SetError(&state.error, column, "G5.3 ends no NURBS block (G5.2)");
  b.open = false;
  state.motion = kNoMotion;
  if (b.points.size() < static_cast<size_t>(b.order)) {
    return SetError(&state.error, column,
                    "a NURBS of order L %d needs at least %d control points, this one has %zu",
                    b.order, b.order, b.points.size());
  }
  const int spans = static_cast<int>(b.points.size()) - b.order + 1;
  const CurveLines out{state};
  out.Begin();
  Point2 a = {b.points.front()[0], b.points.front()[1]};
  for (int i = 0; i < spans * kPiecesPerSpan; ++i) {
    const double u0 = static_cast<double>(i) / kPiecesPerSpan;
    const double u1 = static_cast<double>(i + 1) / kPiecesPerSpan;
    const Point2 next = i + 1 == spans * kPiecesPerSpan
                            ? Point2{b.points.back()[0], b.points.back()[1]}
                            : NurbsPoint(b, u1);
    if (!NurbsLines(b, out, u0, a, u1, next, 0)) return false;
    a = next;
  }
  return out.End();
}

}  // namespace usipost::gcode
