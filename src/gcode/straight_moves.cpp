// Rapid and feed moves of a program. A rapid may come before the program has given every axis:
// it then only records the axes it names, and its record is written once X, Y and Z are all
// known, so that no record carries an invented coordinate. A feed move needs a known start.
#include <cstdio>

#include "gcode/program_state.h"

namespace usipost::gcode {

namespace {

bool AllKnown(const ImportState& state) {
  return state.known[0] && state.known[1] && state.known[2];
}

}  // namespace

bool MoveRapid(ImportState& state, const double end[3], const bool given[3]) {
  for (int i = 0; i < 3; ++i) {
    if (!given[i]) continue;
    state.pos[i] = end[i];
    state.known[i] = true;
  }
  if (!AllKnown(state)) return true;
  static constexpr double kNoCentre[3] = {0, 0, 0};
  return EmitRecord(state, kRapidRecord, state.pos, kNoCentre);
}

bool RequireKnownStart(ImportState& state, int column, const char* move) {
  if (AllKnown(state)) return true;
  // "Z", "X and Z", "X, Y and Z"
  char missing[16] = "";
  int n = 0, count = 0;
  for (int i = 0; i < 3; ++i) count += state.known[i] ? 0 : 1;
  for (int i = 0, listed = 0; i < 3; ++i) {
    if (state.known[i]) continue;
    const char* separator = listed == 0 ? "" : (listed == count - 1 ? " and " : ", ");
    n += std::snprintf(missing + n, sizeof missing - static_cast<size_t>(n), "%s%c", separator,
                       "XYZ"[i]);
    ++listed;
  }
  return SetError(&state.error, column,
                  "%s from an unknown position: the program has not given %s yet (start with a "
                  "rapid, G0, to X, Y and Z)",
                  move, missing);
}

bool MoveFeed(ImportState& state, const double end[3], int column) {
  if (!AllKnown(state) && !RequireKnownStart(state, column, "a feed move")) return false;
  for (int i = 0; i < 3; ++i) state.pos[i] = end[i];
  static constexpr double kNoCentre[3] = {0, 0, 0};
  return EmitRecord(state, kLineRecord, state.pos, kNoCentre);
}

}  // namespace usipost::gcode
