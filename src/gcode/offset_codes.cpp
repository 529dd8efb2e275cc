// The codes that set coordinate systems: G54..G59.3 select one, G10 L2 and G10 L20 set one's
// origin and rotation, G92 and G52 set the axis offset, G92.1, G92.2 and G92.3 clear, suspend
// and restore it. The tool stays where it is: its position is read again in the new system.
#include <cmath>

#include "gcode/program_state.h"

namespace usipost::gcode {

namespace {

constexpr char kAxes[] = "XYZ";

// Applies `change` to the offsets, keeping the tool where it stands in machine coordinates.
template <typename Change>
void Reframe(ImportState& state, Change change) {
  double machine[3];
  ToMachine(state.offsets, state.pos, machine);
  change(state.offsets);
  UpdateOffsets(state.offsets);
  FromMachine(state.offsets, machine, state.pos);
  WriteOffsetParameters(state.offsets, state.parameters.numbered);
  const MoveSink& o = state.options.observer;
  if (o.reframe != nullptr) o.reframe(o.context, state.pos);
}

bool AnyAxis(const BlockWords& w) { return Has(w, 'X') || Has(w, 'Y') || Has(w, 'Z'); }

// A rotation mixes X and Y: it can only be applied once both are known.
bool RequirePlaneKnown(ImportState& state, int column) {
  if (state.known[0] == state.known[1]) return true;
  return SetError(&state.error, column,
                  "a rotated coordinate system needs the position of both X and Y: give them "
                  "before the rotation");
}

// G92: the named axes read the given values where the tool stands. An axis whose position is
// not known yet is taken to stand there (the start of the program), without an offset.
bool SetOffsetHere(ImportState& state, const BlockWords& w) {
  double offset[3];
  for (int i = 0; i < 3; ++i) offset[i] = state.offsets.axisOffset[i];
  for (int i = 0; i < 3; ++i) {
    if (!Has(w, kAxes[i])) continue;
    const double value = Value(w, kAxes[i]) * state.unitMm;
    if (!state.known[i]) {
      state.pos[i] = value;
      state.known[i] = true;
      continue;
    }
    offset[i] = state.pos[i] + state.offsets.axisOffset[i] - value;
  }
  Reframe(state, [&](CoordinateOffsets& o) {
    for (int i = 0; i < 3; ++i) o.axisOffset[i] = o.savedOffset[i] = offset[i];
    o.axisOffsetOn = true;
  });
  return true;
}

// G52: the named axes are offset by the given values.
void SetLocalOffset(ImportState& state, const BlockWords& w) {
  Reframe(state, [&](CoordinateOffsets& o) {
    for (int i = 0; i < 3; ++i) {
      if (Has(w, kAxes[i])) o.axisOffset[i] = Value(w, kAxes[i]) * state.unitMm;
      o.savedOffset[i] = o.axisOffset[i];
    }
    o.axisOffsetOn = true;
  });
}

// The system G10 names by P: 0 the one in force, 1..9 G54..G59.3; -1 when P is none of these.
int SystemOfP(const ImportState& state, const BlockWords& w) {
  const double p = Value(w, 'P');
  if (!(p >= 0 && p <= kWorkSystems) || p != std::floor(p)) return -1;
  return p == 0 ? state.offsets.active : static_cast<int>(p) - 1;
}

// G10 L1, L10 and L11 set the data of tool P: its radius R is what cutter compensation takes
// (in program units); its lengths, like G43, change nothing in the path the program gives.
bool SetToolData(ImportState& state, const BlockWords& w, const BlockCode& code) {
  const double p = Has(w, 'P') ? Value(w, 'P') : -1;
  if (!(p >= 1 && p <= 99999999) || p != std::floor(p)) {
    return SetError(&state.error, Has(w, 'P') ? Column(w, 'P') : code.column,
                    "G10 L1, L10 and L11 need the tool P, a whole number from 1");
  }
  if (Has(w, 'Q') && Value(w, 'Q') != 0) {
    return SetError(&state.error, Column(w, 'Q'),
                    "a lathe tool's orientation Q cannot be imported: lathe programs turn, not "
                    "mill");
  }
  if (!Has(w, 'R')) return true;
  if (!(Value(w, 'R') >= 0)) {
    return SetError(&state.error, Column(w, 'R'), "a tool radius R must not be negative");
  }
  const int tool = static_cast<int>(p);
  const double diameter = 2 * Value(w, 'R') * state.unitMm;
  for (auto& [number, set] : state.toolDiameters) {
    if (number == tool) {
      set = diameter;
      return true;
    }
  }
  state.toolDiameters.emplace_back(tool, diameter);
  return true;
}

// G10 L2 sets the origin of a system (machine coordinates) and its rotation R; G10 L20 sets the
// origin so that the tool, where it stands, reads the given values in that system.
bool SetSystemData(ImportState& state, const BlockWords& w, const BlockCode& code) {
  const double l = Has(w, 'L') ? Value(w, 'L') : -1;
  if (l == 1 || l == 10 || l == 11) return SetToolData(state, w, code);
  if (l != 2 && l != 20) {
    return SetError(&state.error, Has(w, 'L') ? Column(w, 'L') : code.column,
                    "G10 can only be imported as G10 L1, L2, L10, L11 or L20 (tool data and "
                    "coordinate systems): other forms set the machine's data");
  }
  if (!Has(w, 'P')) return SetError(&state.error, code.column, "G10 L%g needs P, the system", l);
  const int index = SystemOfP(state, w);
  if (index < 0) {
    return SetError(&state.error, Column(w, 'P'),
                    "the system P of G10 must be a whole number from 0 (the one in force) to 9");
  }
  if (l == 20) {
    for (int i = 0; i < 3; ++i) {
      if (Has(w, kAxes[i]) && !state.known[i]) {
        return SetError(&state.error, Column(w, kAxes[i]),
                        "G10 L20 sets %c from the position, which the program has not given yet",
                        kAxes[i]);
      }
    }
  }
  const WorkSystem& before = state.offsets.systems[index];
  const bool rotates = Has(w, 'R') && Value(w, 'R') != before.rotationDeg;
  const bool rotatedL20 = l == 20 && (Has(w, 'X') || Has(w, 'Y')) &&
                          (before.rotationDeg != 0 || rotates);
  if (((rotates && index == state.offsets.active) || rotatedL20) &&
      !RequirePlaneKnown(state, code.column)) {
    return false;
  }
  double machine[3];
  ToMachine(state.offsets, state.pos, machine);
  WorkSystem next = state.offsets.systems[index];
  if (Has(w, 'R')) next.rotationDeg = Value(w, 'R');
  double given[3];
  for (int i = 0; i < 3; ++i) {
    given[i] = Has(w, kAxes[i]) ? Value(w, kAxes[i]) * state.unitMm : 0;
  }
  if (l == 2) {
    for (int i = 0; i < 3; ++i) {
      if (Has(w, kAxes[i])) next.origin[i] = given[i];
    }
  } else {
    // The origin that puts the given values (with the axis offset) at the tool.
    CoordinateOffsets target = state.offsets;
    target.active = index;
    target.systems[index] = next;
    target.systems[index].origin[0] = target.systems[index].origin[1] = 0;
    target.systems[index].origin[2] = 0;
    UpdateOffsets(target);
    double point[3], rotated[3];
    for (int i = 0; i < 3; ++i) point[i] = given[i];
    ToMachine(target, point, rotated);
    for (int i = 0; i < 3; ++i) {
      if (Has(w, kAxes[i])) next.origin[i] = machine[i] - rotated[i];
    }
  }
  Reframe(state, [&](CoordinateOffsets& o) { o.systems[index] = next; });
  return true;
}

}  // namespace

bool SetOffsets(ImportState& state, const BlockWords& w, const BlockCode& code) {
  const bool named = AnyAxis(w);
  switch (code.code) {
    case 100:
      return SetSystemData(state, w, code);
    case 520:
    case 920:
      if (!named) {
        return SetError(&state.error, code.column, "%s needs axis words",
                        code.code == 520 ? "G52" : "G92");
      }
      if (code.code == 520) {
        SetLocalOffset(state, w);
        return true;
      }
      return SetOffsetHere(state, w);
    default:
      break;
  }
  if (named) {
    return SetError(&state.error, code.column, "G92.1, G92.2 and G92.3 take no axis words");
  }
  if (code.code == 923) ReadSavedOffsetParameters(state.offsets, state.parameters.numbered);
  Reframe(state, [&](CoordinateOffsets& o) {
    for (int i = 0; i < 3; ++i) {
      o.axisOffset[i] = code.code == 923 ? o.savedOffset[i] : 0;
      if (code.code == 921) o.savedOffset[i] = 0;
    }
    o.axisOffsetOn = code.code == 923;
  });
  return true;
}

bool SelectWorkSystem(ImportState& state, const BlockCode& code) {
  const int index = WorkSystemIndex(code.code);
  if (index == state.offsets.active) return true;  // "continuing to use the same system"
  ReadSystemParameters(state.offsets, state.parameters.numbered, index);
  const WorkSystem& next = state.offsets.systems[index];
  if (next.rotationDeg != state.offsets.systems[state.offsets.active].rotationDeg &&
      !RequirePlaneKnown(state, code.column)) {
    return false;
  }
  Reframe(state, [&](CoordinateOffsets& o) { o.active = index; });
  return true;
}

}  // namespace usipost::gcode
