// Splines of a program in the XY plane: G5 (a cubic from the start to X, Y with the control
// points I, J off the start and P, Q off the end) and G5.1 (a quadratic, its control point I, J
// off the start), written as feed moves that stay within the arc tolerance of the curve.
#include <algorithm>
#include <cmath>

#include "gcode/program_state.h"

namespace usipost::gcode {

namespace {

// More lines than this for one spline means control points that cannot be meant.
constexpr double kMaxSplineLines = 1e6;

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
  const MoveSink& o = state.options.observer;
  if (o.curve != nullptr) o.curve(o.context, true);
  for (double k = 1; k <= lines; ++k) {
    const Point2 p = k == lines ? control[n] : BezierPoint(control, n, k / lines);
    const double to[3] = {p.x, p.y, state.pos[2]};
    if (!MoveFeed(state, to)) return false;
  }
  if (o.curve != nullptr) o.curve(o.context, false);
  return true;
}

}  // namespace usipost::gcode
