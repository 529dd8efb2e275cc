// The read-only parameters the machine state answers: the position (#5420.. and #<_x>..), the
// tool (#5400), the modes (#<_metric>, #<_absolute>, ...). Values are in the program's units.
#include <cstdlib>

#include "gcode/program_state.h"

namespace usipost::gcode {

namespace {

double InProgramUnits(const ImportState& state, int axis) {
  return state.pos[axis] / state.unitMm;
}

double ToolNumber(const ImportState& state) {
  return std::strtod(state.tool + 1, nullptr);
}

bool StateNumber(const void* context, int number, double* value) {
  const ImportState& state = *static_cast<const ImportState*>(context);
  if (number >= 5420 && number <= 5422) {
    *value = InProgramUnits(state, number - 5420);
    return true;
  }
  if (number == 5400) {
    *value = ToolNumber(state);
    return true;
  }
  // The other axes, and the machine's own settings the import has not (tool changer state):
  // read as a machine without them reports them.
  if (number >= 5400 && number <= 5602) {
    *value = 0;
    return true;
  }
  return false;
}

struct NamedRow {
  const char* name;
  double (*value)(const ImportState& state);
};

constexpr NamedRow kNamed[] = {
    {"_x", [](const ImportState& s) { return InProgramUnits(s, 0); }},
    {"_y", [](const ImportState& s) { return InProgramUnits(s, 1); }},
    {"_z", [](const ImportState& s) { return InProgramUnits(s, 2); }},
    {"_metric", [](const ImportState& s) { return s.unitMm == 1.0 ? 1.0 : 0.0; }},
    {"_imperial", [](const ImportState& s) { return s.unitMm == 1.0 ? 0.0 : 1.0; }},
    {"_absolute", [](const ImportState& s) { return s.incremental ? 0.0 : 1.0; }},
    {"_incremental", [](const ImportState& s) { return s.incremental ? 1.0 : 0.0; }},
    {"_current_tool", [](const ImportState& s) { return ToolNumber(s); }},
    {"_plane", [](const ImportState& s) { return static_cast<double>(s.plane); }},
    {"_motion_mode", [](const ImportState& s) { return static_cast<double>(s.motion); }},
    {"_retract_r_plane", [](const ImportState& s) { return s.retractToR ? 1.0 : 0.0; }},
    {"_retract_old_z", [](const ImportState& s) { return s.retractToR ? 0.0 : 1.0; }},
    // The language read is that of version 2.9; feeds and speeds are not imported and read 0.
    {"_vmajor", [](const ImportState&) { return 2.0; }},
    {"_vminor", [](const ImportState&) { return 9.0; }},
    {"_feed", [](const ImportState&) { return 0.0; }},
    {"_rpm", [](const ImportState&) { return 0.0; }},
    {"_line", [](const ImportState& s) { return static_cast<double>(s.line); }},
    {"_ijk_absolute_mode", [](const ImportState& s) { return s.centreAbsolute ? 1.0 : 0.0; }},
    {"_units_per_minute", [](const ImportState&) { return 1.0; }},
    {"_coord_system",
     [](const ImportState& s) { return static_cast<double>(WorkSystemCode(s.offsets.active)); }},
    {"_ccomp", [](const ImportState& s) { return 400.0 + 10.0 * s.comp.side; }},
};

// Settings of the machine that do not change the path: they read as a machine at rest has them.
constexpr const char* kAtRest[] = {
    "_a", "_b", "_c", "_u", "_v", "_w", "_adaptive_feed", "_feed_hold", "_feed_override",
    "_speed_override", "_flood", "_mist", "_inverse_time", "_lathe_diameter_mode",
    "_lathe_radius_mode", "_spindle_on", "_spindle_cw", "_spindle_css_mode", "_spindle_rpm_mode",
    "_units_per_rev", "_tool_offset",
};

bool StateName(const void* context, std::string_view name, double* value) {
  const ImportState& state = *static_cast<const ImportState*>(context);
  for (const NamedRow& row : kNamed) {
    if (name == row.name) {
      *value = row.value(state);
      return true;
    }
  }
  for (const char* rest : kAtRest) {
    if (name == rest) {
      *value = 0;
      return true;
    }
  }
  return false;
}

}  // namespace

void AnswerStateParameters(ImportState& state) {
  state.parameters.hook.context = &state;
  state.parameters.hook.number = StateNumber;
  state.parameters.hook.name = StateName;
}

}  // namespace usipost::gcode
