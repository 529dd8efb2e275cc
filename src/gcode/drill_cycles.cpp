// Drilling cycles G73, G74 and G81 to G89 in the plane in force, expanded into the moves a
// machine makes, in the order and with the arithmetic of the reference interpreter (in the
// program's units, so that a peck loop ends where its does): rapid to the hole over the current
// level, rapid down to the R plane, feed to the bottom (in pecks for G73 and G83), back out and
// up to the retract level, the initial level under G98 when it lies above the R plane, else R.
#include <algorithm>
#include <cmath>

#include "gcode/program_state.h"

namespace usipost::gcode {

namespace {

// After a peck, G83 goes back down at rapid to this far above the peck's bottom, and G73 backs
// off this far: 0.010 inch, or 0.254 mm.
constexpr double kPeckClearanceInches = 0.010;
constexpr double kPeckClearanceMm = 0.254;
// More pecks than this for one hole means a peck depth that cannot be meant.
constexpr double kMaxPecks = 10000;

// The axes of a cycle: the hole's position along a and b, its depth along the plane's normal.
struct CyclePlane {
  int a, b, normal;
};

CyclePlane CyclePlaneOf(int plane) {
  if (plane == 180) return {2, 0, 1};
  if (plane == 190) return {1, 2, 0};
  return {0, 1, 2};
}

// Moves of one hole, with points in program units along the cycle's axes.
struct HoleMoves {
  ImportState& state;
  CyclePlane axes;
  double a, b;  // the hole

  bool Move(double depth, bool feed) const {
    double end[3];
    end[axes.a] = a * state.unitMm;
    end[axes.b] = b * state.unitMm;
    end[axes.normal] = depth * state.unitMm;
    if (feed) return MoveFeed(state, end);
    const bool given[3] = {true, true, true};
    return MoveRapid(state, end, given);
  }
  bool Rapid(double depth) const { return Move(depth, false); }
  bool Feed(double depth) const { return Move(depth, true); }
  // A rapid to the point `offset` (program units along a and b) off the hole.
  bool RapidOff(const double offset[2], double depth) const {
    const HoleMoves off{state, axes, a + offset[0], b + offset[1]};
    return off.Rapid(depth);
  }
};

// Levels of a hole, in program units along the normal.
struct HoleLevels {
  double r, bottom, clear, delta;
  double middle;  // the top of a back bore (G87)
};

bool Pecks(const HoleMoves& hole, const HoleLevels& l, int cycle) {
  const double clearance =
      hole.state.unitMm == 1.0 ? kPeckClearanceMm : kPeckClearanceInches;
  for (double depth = l.r - l.delta; depth > l.bottom; depth -= l.delta) {
    if (!hole.Feed(depth)) return false;
    if (cycle == 730) {
      if (!hole.Rapid(depth + clearance)) return false;
    } else if (!hole.Rapid(l.r) || !hole.Rapid(depth + clearance)) {
      return false;
    }
  }
  return hole.Feed(l.bottom);
}

// Back boring: off the hole's axis (by the offsets, with the spindle stopped and oriented) down
// past the bottom, back onto the axis, a feed up to the back bore's top (`l.middle`) and down
// again, then off the axis, up to the retract level and back onto it.
bool BackBore(const HoleMoves& hole, const HoleLevels& l) {
  const double* off = hole.state.cycle.backOffset;
  return hole.RapidOff(off, l.r) && hole.RapidOff(off, l.bottom) && hole.Rapid(l.bottom) &&
         hole.Feed(l.middle) && hole.Feed(l.bottom) && hole.RapidOff(off, l.bottom) &&
         hole.RapidOff(off, l.clear) && hole.Rapid(l.clear);
}

// The moves in the hole, from the R plane and back to the retract level.
bool HoleBody(const HoleMoves& hole, const HoleLevels& l, int cycle) {
  switch (cycle) {
    case 870:
      return BackBore(hole, l);
    case 730:
    case 830:
      return Pecks(hole, l, cycle) && hole.Rapid(l.clear);
    // Tapping (left- and right-hand) and boring with dwell feed straight back to the retract level.
    case 740:
    case 840:
    case 890:
      return hole.Feed(l.bottom) && hole.Feed(l.clear);
    case 850:  // boring: feed back to the R plane
      if (!hole.Feed(l.bottom) || !hole.Feed(l.r)) return false;
      return l.clear == l.r || hole.Rapid(l.clear);
    default:  // G81, G82, G86 and G88 (its manual retract taken as a rapid)
      return hole.Feed(l.bottom) && hole.Rapid(l.clear);
  }
}

// The offsets of a back bore along the plane's axes and the top of the bore along its normal,
// each given by the centre word of its axis (I for X, J for Y, K for Z); modal, as R.
bool ReadBackBoreWords(ImportState& state, const BlockWords& w, const CyclePlane& axes,
                       int column) {
  DrillCycle& cycle = state.cycle;
  const char a = "IJK"[axes.a], b = "IJK"[axes.b], normal = "IJK"[axes.normal];
  if (Has(w, a)) cycle.backOffset[0] = Value(w, a);
  if (Has(w, b)) cycle.backOffset[1] = Value(w, b);
  if (Has(w, normal)) cycle.middleWord = Value(w, normal);
  cycle.hasBack[0] = cycle.hasBack[0] || Has(w, a);
  cycle.hasBack[1] = cycle.hasBack[1] || Has(w, b);
  cycle.hasBack[2] = cycle.hasBack[2] || Has(w, normal);
  for (int i = 0; i < 3; ++i) {
    if (!cycle.hasBack[i]) {
      return SetError(&state.error, column,
                      "back boring (G87) needs its offsets %c, %c and the top of the bore %c", a,
                      b, normal);
    }
  }
  return true;
}

bool ReadCycleWords(ImportState& state, const BlockWords& w, char depthLetter, int column) {
  DrillCycle& cycle = state.cycle;
  if (Has(w, 'K') && state.motion != 870) {
    return SetError(&state.error, Column(w, 'K'),
                    "the word K cannot be imported with a drilling cycle (some machines read it "
                    "as a repeat count)");
  }
  if (Has(w, 'R')) {
    cycle.rWord = Value(w, 'R') * state.unitMm;
    cycle.hasR = true;
  }
  if (Has(w, depthLetter)) {
    cycle.zWord = Value(w, depthLetter) * state.unitMm;
    cycle.hasZ = true;
  }
  if (Has(w, 'Q')) {
    cycle.qWord = std::fabs(Value(w, 'Q') * state.unitMm);
    cycle.hasQ = true;
  }
  if (!cycle.hasR || !cycle.hasZ) {
    return SetError(&state.error, column, "a drilling cycle needs its R plane and its depth %c",
                    depthLetter);
  }
  const bool pecks = state.motion == 830 || state.motion == 730;
  if (pecks && (!cycle.hasQ || !(cycle.qWord > 0))) {
    return SetError(&state.error, column, "peck drilling (G%d) needs a peck depth Q above 0",
                    state.motion / 10);
  }
  return true;
}

// The level the tool goes over to the hole at, as the reference takes it: when the R plane lies
// above the initial level, the tool first goes straight to the R plane where it stands (up, or
// down from a higher R plane of the hole before) and over at R; else over at the level it stands
// at when that lies above R, and at the retract level when not (from the R plane of a hole
// drilled under G99 to the initial level of one under G98).
bool ApproachLevel(const HoleMoves& hole, const HoleLevels& l, double initial, double* level) {
  const double current = hole.state.pos[hole.axes.normal] / hole.state.unitMm;
  if (initial < l.r) {
    *level = l.r;
    return current == l.r || hole.Rapid(l.r);
  }
  *level = current > l.r ? current : l.clear;
  return true;
}

bool RepeatCount(ImportState& state, const BlockWords& w, long long* repeats) {
  *repeats = 1;
  if (!Has(w, 'L')) return true;
  const double l = Value(w, 'L');
  if (!(l >= 1) || l != std::floor(l) || l > 10000) {
    return SetError(&state.error, Column(w, 'L'),
                    "the repeat count L must be a whole number from 1");
  }
  *repeats = static_cast<long long>(l);
  return true;
}

}  // namespace

bool DrillHoles(ImportState& state, const BlockWords& w) {
  const CyclePlane axes = CyclePlaneOf(state.plane);
  const char letterA = "XYZ"[axes.a], letterB = "XYZ"[axes.b], depth = "XYZ"[axes.normal];
  const int column = Column(w, Has(w, 'X') ? 'X' : Has(w, 'Y') ? 'Y' : Has(w, 'Z') ? 'Z' : 'R');
  if (!RequireKnownStart(state, column, "a drilling cycle")) return false;
  if (!ReadCycleWords(state, w, depth, column)) return false;
  if (state.motion == 870 && !ReadBackBoreWords(state, w, axes, column)) return false;
  const DrillCycle& cycle = state.cycle;
  const double unit = state.unitMm;
  // Under G91, R is measured from the initial level and the depth from the R plane.
  HoleLevels levels;
  const double initial = cycle.initialLevel / unit;
  levels.r = state.incremental ? initial + cycle.rWord / unit : cycle.rWord / unit;
  levels.bottom = state.incremental ? levels.r + cycle.zWord / unit : cycle.zWord / unit;
  levels.delta = cycle.qWord / unit;
  // The top of a back bore is measured from the bottom under G91.
  levels.middle = state.incremental ? levels.bottom + cycle.middleWord : cycle.middleWord;
  if (levels.bottom > levels.r) {
    return SetError(&state.error, column,
                    "the bottom of the hole (%c %.4f mm) lies above the R plane (%.4f mm)", depth,
                    levels.bottom * unit, levels.r * unit);
  }
  const bool pecks = state.motion == 830 || state.motion == 730;
  if (pecks && (levels.r - levels.bottom) / levels.delta > kMaxPecks) {
    return SetError(&state.error, column,
                    "the peck depth Q is too small for the hole: more than %.0f pecks", kMaxPecks);
  }
  levels.clear = state.retractToR ? levels.r : std::max(initial, levels.r);
  long long repeats;
  if (!RepeatCount(state, w, &repeats)) return false;
  HoleMoves hole{state, axes, state.pos[axes.a] / unit, state.pos[axes.b] / unit};
  double approach;
  if (!ApproachLevel(hole, levels, initial, &approach)) return false;
  const double stepA = Has(w, letterA) ? Value(w, letterA) : 0;
  const double stepB = Has(w, letterB) ? Value(w, letterB) : 0;
  for (long long i = 0; i < repeats; ++i) {
    if (w.present & kPolarWords) {
      // Each repeat turns or moves out from the hole before, under G91.
      double end[3];
      bool given[3];
      for (int k = 0; k < 3; ++k) end[k] = state.pos[k];
      if (!PolarPoint(state, w, end, given)) return false;
      hole.a = end[axes.a] / unit;
      hole.b = end[axes.b] / unit;
    } else if (state.incremental) {
      hole.a += stepA;
      hole.b += stepB;
    } else {
      if (Has(w, letterA)) hole.a = stepA;
      if (Has(w, letterB)) hole.b = stepB;
    }
    if (!hole.Rapid(approach)) return false;
    if (approach != levels.r && !hole.Rapid(levels.r)) return false;
    if (!HoleBody(hole, levels, state.motion)) return false;
    approach = levels.clear;
    ++state.counts.holes;
  }
  return true;
}

}  // namespace usipost::gcode
