// Drilling cycles G81 to G89 (but G87) expanded into the moves a machine makes: rapid to the
// hole over the current level, rapid down to the R plane, feed to the bottom (in pecks for G83),
// back out (at rapid, or at feed for the tapping and boring cycles G84, G85 and G89) and up to the
// retract level: the initial level under G98 when it lies above the R plane, else the R plane.
#include <algorithm>
#include <cmath>

#include "gcode/program_state.h"

namespace usipost::gcode {

namespace {

// A peck of G83 goes back down at rapid to this far above the bottom of the previous peck.
constexpr double kPeckClearanceMm = 0.25;
// More pecks than this for one hole means a peck depth that cannot be meant.
constexpr double kMaxPecks = 10000;

bool Rapid(ImportState& state, double x, double y, double z) {
  const double end[3] = {x, y, z};
  const bool given[3] = {true, true, true};
  return MoveRapid(state, end, given);
}

bool Feed(ImportState& state, double x, double y, double z) {
  const double end[3] = {x, y, z};
  return MoveFeed(state, end);
}

bool FeedsOut(int cycle) { return cycle == 840 || cycle == 850 || cycle == 890; }

// One hole at (x, y) from the R plane to `bottom`.
bool DrillHole(ImportState& state, double x, double y, double rPlane, double bottom,
               double retract) {
  const int cycle = state.motion;
  if (state.pos[2] < rPlane && !Rapid(state, state.pos[0], state.pos[1], rPlane)) return false;
  if (!Rapid(state, x, y, state.pos[2])) return false;
  if (state.pos[2] != rPlane && !Rapid(state, x, y, rPlane)) return false;
  if (cycle == 830) {
    double depth = rPlane;
    while (depth > bottom) {
      if (depth < rPlane && !Rapid(state, x, y, std::min(rPlane, depth + kPeckClearanceMm))) {
        return false;
      }
      depth = std::max(depth - state.cycle.qWord, bottom);
      if (!Feed(state, x, y, depth)) return false;
      if (depth > bottom && !Rapid(state, x, y, rPlane)) return false;
    }
  } else if (!Feed(state, x, y, bottom)) {
    return false;
  }
  if (FeedsOut(cycle)) {
    if (!Feed(state, x, y, rPlane)) return false;
    if (retract > rPlane && !Rapid(state, x, y, retract)) return false;
  } else if (!Rapid(state, x, y, retract)) {
    return false;
  }
  ++state.counts.holes;
  return true;
}

}  // namespace

bool DrillHoles(ImportState& state, const BlockWords& w) {
  DrillCycle& cycle = state.cycle;
  const int column = Column(w, Has(w, 'X') ? 'X' : Has(w, 'Y') ? 'Y' : Has(w, 'Z') ? 'Z' : 'R');
  if (state.plane != 170) {
    return SetError(&state.error, column,
                    "drilling cycles can only be imported in the XY plane (G17)");
  }
  if (!RequireKnownStart(state, column, "a drilling cycle")) return false;
  if (Has(w, 'K')) {
    return SetError(&state.error, Column(w, 'K'),
                    "the word K cannot be imported with a drilling cycle (some machines read it "
                    "as a repeat count)");
  }
  if (Has(w, 'R')) {
    cycle.rWord = Value(w, 'R') * state.unitMm;
    cycle.hasR = true;
  }
  if (Has(w, 'Z')) {
    cycle.zWord = Value(w, 'Z') * state.unitMm;
    cycle.hasZ = true;
  }
  if (Has(w, 'Q')) {
    cycle.qWord = std::fabs(Value(w, 'Q') * state.unitMm);
    cycle.hasQ = true;
  }
  if (!cycle.hasR || !cycle.hasZ) {
    return SetError(&state.error, column, "a drilling cycle needs its R plane and its depth Z");
  }
  if (state.motion == 830 && (!cycle.hasQ || !(cycle.qWord > 0))) {
    return SetError(&state.error, column, "peck drilling (G83) needs a peck depth Q above 0");
  }
  // Under G91, R is measured from the initial level and the depth from the R plane.
  const double rPlane = state.incremental ? cycle.initialZ + cycle.rWord : cycle.rWord;
  const double bottom = state.incremental ? rPlane + cycle.zWord : cycle.zWord;
  if (bottom > rPlane) {
    return SetError(&state.error, column,
                    "the bottom of the hole (Z %.4f mm) lies above the R plane (%.4f mm)", bottom,
                    rPlane);
  }
  if (state.motion == 830 && (rPlane - bottom) / cycle.qWord > kMaxPecks) {
    return SetError(&state.error, column,
                    "the peck depth Q is too small for the hole: more than %.0f pecks", kMaxPecks);
  }
  const double retract = state.retractToR ? rPlane : std::max(cycle.initialZ, rPlane);
  long long repeats = 1;
  if (Has(w, 'L')) {
    const double l = Value(w, 'L');
    if (!(l >= 1) || l != std::floor(l) || l > 10000) {
      return SetError(&state.error, Column(w, 'L'),
                      "the repeat count L must be a whole number from 1");
    }
    repeats = static_cast<long long>(l);
  }
  const double dx = Has(w, 'X') ? Value(w, 'X') * state.unitMm : 0;
  const double dy = Has(w, 'Y') ? Value(w, 'Y') * state.unitMm : 0;
  for (long long i = 0; i < repeats; ++i) {
    double x = state.pos[0], y = state.pos[1];
    if (state.incremental) {
      x += dx;
      y += dy;
    } else {
      if (Has(w, 'X')) x = dx;
      if (Has(w, 'Y')) y = dy;
    }
    if (!DrillHole(state, x, y, rPlane, bottom, retract)) return false;
  }
  return true;
}

}  // namespace usipost::gcode
