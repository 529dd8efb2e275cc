// Rapid and feed moves of a program. A rapid may come before the program has given every axis:
// it then only records the axes it names, and its record is written once X, Y and Z are all
// known, so that no record carries an invented coordinate. A feed move before any record starts
// from the start position (the work origin unless the user gives another) for the axes not given.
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
  return Traverse(state, state.pos);
}

namespace {

// "Z", "X and Z", "X, Y and Z" for the axes not known.
void MissingAxes(const ImportState& state, char (&missing)[16]) {
  missing[0] = '\0';
  int n = 0, count = 0;
  for (int i = 0; i < 3; ++i) count += state.known[i] ? 0 : 1;
  for (int i = 0, listed = 0; i < 3; ++i) {
    if (state.known[i]) continue;
    const char* separator = listed == 0 ? "" : (listed == count - 1 ? " and " : ", ");
    n += std::snprintf(missing + n, sizeof missing - static_cast<size_t>(n), "%s%c", separator,
                       "XYZ"[i]);
    ++listed;
  }
}

void TakeStart(ImportState& state, int axis) {
  state.pos[axis] = state.options.start[axis] * state.unitMm;
  state.known[axis] = true;
  state.counts.startAxes |= 1u << axis;
  if (state.counts.startLine == 0) state.counts.startLine = state.line;
}

}  // namespace

[[gnu::cold]] bool RequireKnownStart(ImportState& state, int column, const char* move) {
  if (state.startReady) return true;
  if (state.counts.toolpaths > 0) {
    state.startReady = AllKnown(state);
    if (state.startReady) return true;
    char missing[16];
    MissingAxes(state, missing);
    return SetError(&state.error, column,
                    "%s from an unknown position: the program has not given %s since it moved to "
                    "a machine position (a rapid, G0, must give it first)",
                    move, missing);
  }
  for (int i = 0; i < 3; ++i) {
    if (!state.known[i]) TakeStart(state, i);
  }
  return Traverse(state, state.pos);
}

[[gnu::cold]] bool TakeStartAxis(ImportState& state, int axis, int column) {
  if (state.counts.toolpaths > 0) {
    return SetError(&state.error, column,
                    "an incremental move (G91) on %c, whose position is unknown since the program "
                    "moved to a machine position",
                    "XYZ"[axis]);
  }
  TakeStart(state, axis);
  return true;
}

bool MoveFeed(ImportState& state, const double end[3]) {
  for (int i = 0; i < 3; ++i) state.pos[i] = end[i];
  return Feed(state, state.pos);
}

}  // namespace usipost::gcode
