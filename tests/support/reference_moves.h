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

// One canonical line into the settings or a record; false when the line is neither.
inline bool ReadCanonicalLine(const std::string& line, CanonicalSettings& settings,
                              std::vector<std::string>& records) {
  size_t open;
  const std::string name = CallName(line, &open);
  if (open == std::string::npos) return false;
  if (FollowSetting(line, name, open, settings)) return true;
  const std::vector<double> n = CallNumbers(line.c_str() + open + 1);
  double end[3], machineEnd[3];
  if (name == "STRAIGHT_TRAVERSE" || name == "STRAIGHT_FEED") {
    for (int i = 0; i < 3; ++i) end[i] = n[i] * settings.unit;
    settings.frame.ToMachine(end, machineEnd);
    for (int i = 0; i < 3; ++i) settings.at[i] = end[i];
    records.push_back((name == "STRAIGHT_TRAVERSE" ? "rapid" : "line") + PointText(machineEnd));
  } else if (name == "ARC_FEED") {
    const gcode::PlaneAxes& axes = gcode::kPlaneAxes[settings.plane];
    double centre[3], machineCentre[3];
    ArcFeedPoints(n, settings, end, &centre[axes.a], &centre[axes.b]);
    centre[axes.normal] = end[axes.normal];
    settings.frame.ToMachine(end, machineEnd);
    settings.frame.ToMachine(centre, machineCentre);
    for (int i = 0; i < 3; ++i) settings.at[i] = end[i];
    const char* kind = settings.plane != 0 ? "arc" : n[4] < 0 ? "cw" : "ccw";
    records.push_back(kind + PointText(machineEnd) + " @" + PointText(machineCentre));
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
  CanonicalSettings settings;
  for (std::string line; std::getline(in, line);) {
    run.output += line + "\n";
    ReadCanonicalLine(line, settings, run.records);
    if (line.find("PROGRAM_END()") != std::string::npos) run.ran = true;
  }
  std::filesystem::remove_all(dir);
  return run;
}

}  // namespace usipost::test_support
