// Runs LinuxCNC's interpreter `rs274` (when installed) on a program and reads its canonical moves
// as records in the text of gcode_import_run.h ("line 10 0 -1", "cw 10 0 0 @ 5 0 0"), in machine
// coordinates and millimetres: each point is moved by the work offset, rotation and G92 offset
// the interpreter reports, in the units it reports. Arcs outside the XY plane read "arc ...".
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/gcode_import_run.h"
#include "support/reference_interpreter.h"

namespace usipost::test_support {

inline bool ReferenceInstalled() { return access(kReferenceInterpreter, X_OK) == 0; }

inline std::string PointText(const double mm[3]) {
  std::string text;
  for (int i = 0; i < 3; ++i) text += " " + Millimetres(mm[i] / 1000);
  return text;
}

// The frame the reference reports in, with its units and plane.
struct ReferenceState {
  ReferenceFrame frame;
  double unitMm = 1;
  int plane = 17;
  double at[3] = {0, 0, 0};  // the last point, in the frame, mm

  void ToMachine(const double p[3], double out[3]) const {
    const double mm[3] = {p[0] * unitMm, p[1] * unitMm, p[2] * unitMm};
    frame.ToMachine(mm, out);
  }
};

// One canonical line into the frame or a record; false when the line is neither.
inline bool ReadCanonicalLine(const std::string& line, ReferenceState& state,
                              std::vector<std::string>& records) {
  const auto has = [&](const char* call) { return line.find(call) != std::string::npos; };
  const size_t open = line.find('(');
  if (open == std::string::npos) return false;
  const std::vector<double> n = CallNumbers(line.c_str() + open + 1);
  if (has("USE_LENGTH_UNITS(")) {
    state.unitMm = has("INCHES") ? 25.4 : 1;
  } else if (has("SELECT_PLANE(")) {
    state.plane = has("PLANE_XZ") ? 18 : has("PLANE_YZ") ? 19 : 17;
  } else if (has("SET_G5X_OFFSET(") || has("SET_G92_OFFSET(") || has("SET_XY_ROTATION(")) {
    const std::string name = line.substr(line.rfind(' ', open) + 1, open - line.rfind(' ', open) - 1);
    state.frame.Change(name, line.c_str() + open + 1, state.unitMm, state.at);
  } else if (has("STRAIGHT_TRAVERSE(") || has("STRAIGHT_FEED(")) {
    const double p[3] = {n[0], n[1], n[2]};
    double mm[3];
    state.ToMachine(p, mm);
    for (int i = 0; i < 3; ++i) state.at[i] = p[i] * state.unitMm;
    records.push_back((has("TRAVERSE") ? "rapid" : "line") + PointText(mm));
  } else if (has("ARC_FEED(")) {
    // first, second end; first, second centre; turns; end along the normal.
    const int a = state.plane == 17 ? 0 : state.plane == 18 ? 2 : 1;
    const int b = state.plane == 17 ? 1 : state.plane == 18 ? 0 : 2;
    const int normal = 3 - a - b;
    double end[3], centre[3];
    end[a] = n[0];
    end[b] = n[1];
    end[normal] = n[5];
    centre[a] = n[2];
    centre[b] = n[3];
    centre[normal] = end[normal];
    double endMm[3], centreMm[3];
    state.ToMachine(end, endMm);
    state.ToMachine(centre, centreMm);
    for (int i = 0; i < 3; ++i) state.at[i] = end[i] * state.unitMm;
    const char* kind = state.plane != 17 ? "arc" : n[4] < 0 ? "cw" : "ccw";
    records.push_back(kind + PointText(endMm) + " @" + PointText(centreMm));
  } else {
    return false;
  }
  return true;
}

struct ReferenceRun {
  bool ran = false;                  // the interpreter read the program to its end
  std::vector<std::string> records;  // its moves
  std::string output;                // everything it printed
};

// Runs the interpreter on `program`, with `toolTable` as its tool table (inches) when not empty.
inline ReferenceRun RunReference(const std::string& program, const std::string& toolTable = "") {
  ReferenceRun run;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("usipost-rs274-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "program.ngc") << program;
  std::ofstream(dir / "tools.tbl") << (toolTable.empty() ? "T1 P1 D0.25\n" : toolTable);
  std::string out, err;
  RunReference((dir / "program.ngc").string(), &out, &err, "", (dir / "tools.tbl").string());
  std::istringstream in(out + err);
  ReferenceState state;
  for (std::string line; std::getline(in, line);) {
    run.output += line + "\n";
    ReadCanonicalLine(line, state, run.records);
    if (line.find("PROGRAM_END()") != std::string::npos) run.ran = true;
  }
  std::filesystem::remove_all(dir);
  return run;
}

}  // namespace usipost::test_support
