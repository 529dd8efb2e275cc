// Runs LinuxCNC's interpreter `rs274` (when installed) on a program and reads its canonical moves
// as records in the text of gcode_import_run.h ("line 10 0 -1", "cw 10 0 0 @ 5 0 0"), in machine
// coordinates and millimetres: each point is moved by the work offset, rotation and G92 offset
// the interpreter reports, in the units it reports. Arcs outside the XY plane read "arc ...".
// Runs are serialised by a lock (several at once can die of a signal) and retried when one dies.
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

namespace usipost::test_support {

inline constexpr const char* kReferenceInterpreter = "/usr/bin/rs274";

inline bool ReferenceInstalled() { return access(kReferenceInterpreter, X_OK) == 0; }

// The frame the interpreter reports points in. Offsets are kept in millimetres: each is given in
// the units in force when it is reported.
struct ReferenceFrame {
  double unitMm = 1;
  double origin[3] = {0, 0, 0};  // G5X offset
  double axisOffset[3] = {0, 0, 0};
  double rotationDeg = 0;
  int plane = 17;

  void ToMachine(const double p[3], double out[3]) const {
    const double x = p[0] * unitMm + axisOffset[0], y = p[1] * unitMm + axisOffset[1];
    const double r = rotationDeg * M_PI / 180;
    out[0] = origin[0] + x * std::cos(r) - y * std::sin(r);
    out[1] = origin[1] + x * std::sin(r) + y * std::cos(r);
    out[2] = origin[2] + p[2] * unitMm + axisOffset[2];
  }
};

inline std::string PointText(const double mm[3]) {
  std::string text;
  for (int i = 0; i < 3; ++i) text += " " + Millimetres(mm[i] / 1000);
  return text;
}

// The numbers between the parentheses of a canonical call.
inline std::vector<double> CallNumbers(const std::string& line) {
  std::vector<double> numbers;
  const size_t open = line.find('(');
  std::stringstream in(line.substr(open + 1));
  std::string item;
  while (std::getline(in, item, ',')) numbers.push_back(std::atof(item.c_str()));
  return numbers;
}

// One canonical line into the frame or a record; false when the line is neither.
inline bool ReadCanonicalLine(const std::string& line, ReferenceFrame& frame,
                              std::vector<std::string>& records) {
  const auto has = [&](const char* call) { return line.find(call) != std::string::npos; };
  if (has("USE_LENGTH_UNITS(")) {
    frame.unitMm = has("INCHES") ? 25.4 : 1;
  } else if (has("SELECT_PLANE(")) {
    frame.plane = has("PLANE_XZ") ? 18 : has("PLANE_YZ") ? 19 : 17;
  } else if (has("SET_G5X_OFFSET(")) {
    const std::vector<double> n = CallNumbers(line);
    for (int i = 0; i < 3; ++i) frame.origin[i] = n[static_cast<size_t>(i) + 1] * frame.unitMm;
  } else if (has("SET_G92_OFFSET(")) {
    const std::vector<double> n = CallNumbers(line);
    for (int i = 0; i < 3; ++i) frame.axisOffset[i] = n[static_cast<size_t>(i)] * frame.unitMm;
  } else if (has("SET_XY_ROTATION(")) {
    frame.rotationDeg = CallNumbers(line)[0];
  } else if (has("STRAIGHT_TRAVERSE(") || has("STRAIGHT_FEED(")) {
    const std::vector<double> n = CallNumbers(line);
    const double p[3] = {n[0], n[1], n[2]};
    double mm[3];
    frame.ToMachine(p, mm);
    records.push_back((has("TRAVERSE") ? "rapid" : "line") + PointText(mm));
  } else if (has("ARC_FEED(")) {
    const std::vector<double> n = CallNumbers(line);
    // first, second end; first, second centre; turns; end along the normal.
    const int a = frame.plane == 17 ? 0 : frame.plane == 18 ? 2 : 1;
    const int b = frame.plane == 17 ? 1 : frame.plane == 18 ? 0 : 2;
    const int normal = 3 - a - b;
    double end[3], centre[3];
    end[a] = n[0];
    end[b] = n[1];
    end[normal] = n[5];
    centre[a] = n[2];
    centre[b] = n[3];
    centre[normal] = end[normal];
    double endMm[3], centreMm[3];
    frame.ToMachine(end, endMm);
    frame.ToMachine(centre, centreMm);
    const char* kind = frame.plane != 17 ? "arc" : n[4] < 0 ? "cw" : "ccw";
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
  const std::string command = std::string(kReferenceInterpreter) + " -t '" +
                              (dir / "tools.tbl").string() + "' -g '" +
                              (dir / "program.ngc").string() + "' > '" +
                              (dir / "out.txt").string() + "' 2>&1";
  const int lock = open("/tmp/usipost-rs274.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (lock >= 0) flock(lock, LOCK_EX);
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int status = std::system(command.c_str());
    // The shell reports a child that died of a signal as 128 + the signal.
    if (!(WIFEXITED(status) && WEXITSTATUS(status) > 128)) break;
  }
  if (lock >= 0) close(lock);
  std::ifstream in(dir / "out.txt");
  ReferenceFrame frame;
  for (std::string line; std::getline(in, line);) {
    run.output += line + "\n";
    ReadCanonicalLine(line, frame, run.records);
    if (line.find("PROGRAM_END()") != std::string::npos) run.ran = true;
  }
  std::filesystem::remove_all(dir);
  return run;
}

}  // namespace usipost::test_support
