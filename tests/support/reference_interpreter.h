// The cutting path of a program as the reference interpreter (LinuxCNC's rs274) reads it and as
// the import reads it, and their comparison: every point of each path's feed moves and arcs
// within a tolerance of the other's, in order. rs274 runs one at a time (several at once can die
// of SIGBUS) and is run again when a signal ended it.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "gcode/program_import.h"

namespace usipost::test_support {

inline constexpr const char* kReferenceInterpreter = "/usr/bin/rs274";

// One feed move or arc, in millimetres.
struct PathPiece {
  bool arc = false;
  double start[3] = {}, end[3] = {};
  int plane = 0;  // 0 XY, 1 XZ, 2 YZ (axes as gcode::kPlaneAxes)
  double ca = 0, cb = 0, sweep = 0;
};

struct ReadPath {
  bool ok = false;
  std::string error;  // why the interpreter refused the program
  std::vector<PathPiece> pieces;
};

// A spline: the reference prints no point of it (NURBS_FEED), not even its end, so neither path
// holds the spline, and the piece after it is kept as its end alone.
inline void ForgetStart(PathPiece* p) {
  p->arc = false;
  for (int i = 0; i < 3; ++i) p->start[i] = p->end[i];
}

// The import's path, taken from its moves as they come; subroutine files are looked for in the
// program's folder, then in `includes`.
inline ReadPath ImportPath(const std::string& programFile,
                           const std::vector<std::string>& includes = {}) {
  struct Collector {
    ReadPath path;
    double at[3] = {0, 0, 0};
    bool inCurve = false, afterCurve = false;
    void Add(PathPiece p) {
      if (inCurve) return;
      if (afterCurve) ForgetStart(&p);
      afterCurve = false;
      path.pieces.push_back(p);
    }
  } collector;
  gcode::ImportOptions options;
  options.maxBlocks = 50000000;
  options.includeFolders = includes;
  // rs274 without a tool table reads its own: tools 1, 2 and 3 of 0.125, 0.0625 and 0.201 inch.
  options.toolDiameterMm = [](void*, int tool) {
    return tool == 1 ? 3.175 : tool == 2 ? 1.5875 : tool == 3 ? 5.1054 : -1.0;
  };
  options.observer.context = &collector;
  options.observer.reframe = [](void* c, const double position[3]) {
    auto* k = static_cast<Collector*>(c);
    for (int i = 0; i < 3; ++i) k->at[i] = position[i];
  };
  options.observer.traverse = [](void* c, const double end[3]) {
    auto* k = static_cast<Collector*>(c);
    for (int i = 0; i < 3; ++i) k->at[i] = end[i];
    k->afterCurve = false;
    return true;
  };
  options.observer.curve = [](void* c, bool begins) {
    auto* k = static_cast<Collector*>(c);
    k->inCurve = begins;
    k->afterCurve = !begins;
  };
  options.observer.feed = [](void* c, const double end[3]) {
    auto* k = static_cast<Collector*>(c);
    PathPiece p;
    for (int i = 0; i < 3; ++i) {
      p.start[i] = k->at[i];
      p.end[i] = k->at[i] = end[i];
    }
    k->Add(p);
    return true;
  };
  options.observer.arc = [](void* c, const gcode::ArcFeed& a) {
    auto* k = static_cast<Collector*>(c);
    PathPiece p;
    p.arc = true;
    for (int i = 0; i < 3; ++i) {
      p.start[i] = a.start[i];
      p.end[i] = k->at[i] = a.end[i];
    }
    p.plane = a.plane;
    p.ca = a.ca;
    p.cb = a.cb;
    p.sweep = a.sweep;
    k->Add(p);
    return true;
  };
  gcode::RecordSink sink{nullptr,
                         [](void*, const gcode::ToolpathStart&, std::string*) { return 1; },
                         [](void*, const reference_host::MemRecord&, std::string*) { return 1; },
                         [](void*, std::string*) { return 1; }};
  gcode::ImportCounts counts;
  gcode::ImportError error{};
  collector.path.ok = gcode::ImportProgramFile(programFile.c_str(), options, sink, &counts, &error);
  if (!collector.path.ok) {
    collector.path.error = (error.file.empty() ? "" : error.file + ":") + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
                           error.message;
    collector.path.pieces.clear();
  }
  return collector.path;
}

// Runs rs274 on the program (in its folder, where it finds the files it calls first; then in the
// SUBROUTINE_PATH of `ini`, when given; with `toolTable` as its tool table, when given) with the
// lock held, since several at once can die of a signal; one that dies is run again. Stdout and
// stderr into the strings. Returns the exit status, or -signal.
inline int RunReference(const std::string& programFile, std::string* out, std::string* err,
                        const std::string& ini = "", const std::string& toolTable = "") {
  const int lock = open("/tmp/usipost-rs274.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (lock >= 0) flock(lock, LOCK_EX);
  int status = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    char outName[] = "/tmp/usipost_rs274_out_XXXXXX";
    char errName[] = "/tmp/usipost_rs274_err_XXXXXX";
    const int outFd = mkstemp(outName), errFd = mkstemp(errName);
    const std::string dir = programFile.substr(0, programFile.find_last_of('/') + 1);
    const pid_t child = fork();
    if (child == 0) {
      dup2(outFd, 1);
      dup2(errFd, 2);
      const int nothing = open("/dev/null", O_RDONLY);
      dup2(nothing, 0);
      if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
      std::vector<const char*> args = {"rs274"};
      if (!ini.empty()) args.insert(args.end(), {"-i", ini.c_str()});
      if (!toolTable.empty()) args.insert(args.end(), {"-t", toolTable.c_str()});
      args.insert(args.end(), {"-g", programFile.c_str(), nullptr});
      execv(kReferenceInterpreter, const_cast<char* const*>(args.data()));
      _exit(127);
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    auto slurp = [](const char* name) {
      std::string text;
      if (std::FILE* f = std::fopen(name, "rb")) {
        char chunk[65536];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
        std::fclose(f);
      }
      return text;
    };
    *out = slurp(outName);
    *err = slurp(errName);
    close(outFd);
    close(errFd);
    unlink(outName);
    unlink(errName);
    status = WIFSIGNALED(wstatus) ? -WTERMSIG(wstatus) : WEXITSTATUS(wstatus);
    if (status >= 0) break;
  }
  if (lock >= 0) close(lock);
  return status;
}

// The numbers of a canonical call, from just after its "(".
inline std::vector<double> CallNumbers(const char* p) {
  std::vector<double> v;
  while (*p) {
    char* next;
    const double x = std::strtod(p, &next);
    if (next == p) break;
    v.push_back(x);
    p = next;
    while (*p == ',' || *p == ' ') ++p;
  }
  return v;
}

// The coordinate system the reference reports its points in (its work offset, G92 offset and
// rotation, in millimetres): when it changes, the point the tool stands at is the same place
// read in the new system, as the import reads it.
struct ReferenceFrame {
  double origin[3] = {0, 0, 0}, offset[3] = {0, 0, 0};
  double rotationDeg = 0;

  void ToMachine(const double p[3], double m[3]) const {
    const double r = rotationDeg * std::numbers::pi / 180;
    const double x = p[0] + offset[0], y = p[1] + offset[1];
    m[0] = origin[0] + x * std::cos(r) - y * std::sin(r);
    m[1] = origin[1] + x * std::sin(r) + y * std::cos(r);
    m[2] = origin[2] + p[2] + offset[2];
  }
  void FromMachine(const double m[3], double p[3]) const {
    const double r = rotationDeg * std::numbers::pi / 180;
    const double x = m[0] - origin[0], y = m[1] - origin[1];
    p[0] = x * std::cos(r) + y * std::sin(r) - offset[0];
    p[1] = -x * std::sin(r) + y * std::cos(r) - offset[1];
    p[2] = m[2] - origin[2] - offset[2];
  }
  // A SET_G5X_OFFSET, SET_G92_OFFSET or SET_XY_ROTATION call (its numbers at `args`, in the
  // units in force), and `at` read again in the new system.
  void Change(const std::string& name, const char* args, double unit, double at[3]) {
    const std::vector<double> v = CallNumbers(args);
    double machine[3];
    ToMachine(at, machine);
    if (name == "SET_XY_ROTATION" && !v.empty()) rotationDeg = v[0];
    const size_t first = name == "SET_G5X_OFFSET" ? 1 : 0;
    double* target = name == "SET_G5X_OFFSET" ? origin : offset;
    if (name != "SET_XY_ROTATION" && v.size() >= first + 3) {
      for (size_t i = 0; i < 3; ++i) target[i] = v[first + i] * unit;
    }
    FromMachine(machine, at);
  }
};

// What the reference's canonical calls have set so far: its units (mm each), its plane (as
// kPlaneAxes orders them) and its frame, and the point the tool stands at (in the frame, mm).
struct CanonicalSettings {
  double unit = 1;
  int plane = 0;
  ReferenceFrame frame;
  double at[3] = {0, 0, 0};
};

// The name of the canonical call on `line`, with `*open` at its "("; empty when there is none.
inline std::string CallName(const std::string& line, size_t* open) {
  *open = line.find('(');
  if (*open == std::string::npos) return "";
  const size_t nameStart = line.rfind(' ', *open) + 1;
  return line.substr(nameStart, *open - nameStart);
}

// A call that sets the units, the plane or the frame, taken into `s`; false for any other call.
inline bool FollowSetting(const std::string& line, const std::string& name, size_t open,
                          CanonicalSettings& s) {
  if (name == "USE_LENGTH_UNITS") {
    s.unit = line.find("INCHES") != std::string::npos ? 25.4
             : line.find("CM") != std::string::npos   ? 10
                                                      : 1;
  } else if (name == "SELECT_PLANE") {
    s.plane = line.find("XZ") != std::string::npos ? 1 : line.find("YZ") != std::string::npos ? 2 : 0;
  } else if (name == "SET_G5X_OFFSET" || name == "SET_G92_OFFSET" || name == "SET_XY_ROTATION") {
    s.frame.Change(name, line.c_str() + open + 1, s.unit, s.at);
  } else {
    return false;
  }
  return true;
}

// The end of an ARC_FEED (its numbers `v`: first, second end; first, second centre; turns; end
// along the normal) and its centre in the plane, in the frame, mm.
inline void ArcFeedPoints(const std::vector<double>& v, const CanonicalSettings& s, double end[3],
                          double* ca, double* cb) {
  const gcode::PlaneAxes& axes = gcode::kPlaneAxes[s.plane];
  end[axes.a] = v[0] * s.unit;
  end[axes.b] = v[1] * s.unit;
  end[axes.normal] = v[5] * s.unit;
  *ca = v[2] * s.unit;
  *cb = v[3] * s.unit;
}

// The reference's path. Refusals it makes of what CAM posts write (no program end, G1 before
// any F) are not counted as refusals: what it read up to them stands.
inline ReadPath ReferencePath(const std::string& programFile, const std::string& ini = "") {
  ReadPath path;
  std::string out, err;
  const int status = RunReference(programFile, &out, &err, ini);
  std::istringstream errLines(err);
  std::string message;
  for (std::string l; std::getline(errLines, l);) {
    if (l != "executing" && message.empty()) message = l;
  }
  const bool dialect = message.find("File ended with no percent sign") != std::string::npos;
  path.ok = (status == 0 && message.empty()) || dialect;
  path.error = status < 0 ? "died of signal " + std::to_string(-status) : message;
  CanonicalSettings settings;
  bool afterCurve = false;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);) {
    size_t open;
    const std::string name = CallName(l, &open);
    if (open == std::string::npos) continue;
    if (FollowSetting(l, name, open, settings)) continue;
    if (name == "NURBS_FEED") afterCurve = true;
    if (name != "STRAIGHT_TRAVERSE" && name != "STRAIGHT_FEED" && name != "ARC_FEED") continue;
    const std::vector<double> v = CallNumbers(l.c_str() + open + 1);
    PathPiece piece;
    for (int i = 0; i < 3; ++i) piece.start[i] = settings.at[i];
    if (name == "ARC_FEED" && v.size() >= 6) {
      const gcode::PlaneAxes& axes = gcode::kPlaneAxes[settings.plane];
      piece.arc = true;
      piece.plane = settings.plane;
      ArcFeedPoints(v, settings, piece.end, &piece.ca, &piece.cb);
      const int turns = static_cast<int>(v[4]);
      const double a0 = std::atan2(piece.start[axes.b] - piece.cb, piece.start[axes.a] - piece.ca);
      const double a1 = std::atan2(piece.end[axes.b] - piece.cb, piece.end[axes.a] - piece.ca);
      double sweep = a1 - a0;
      constexpr double kTurn = 2 * std::numbers::pi;
      // An end within the printed precision of the start closes a full turn.
      const double chord = std::hypot(piece.end[axes.a] - piece.start[axes.a],
                                      piece.end[axes.b] - piece.start[axes.b]);
      if (chord < 0.0005 * settings.unit) sweep = 0;
      if (turns > 0) {
        while (sweep <= 1e-9) sweep += kTurn;
        sweep += (turns - 1) * kTurn;
      } else {
        while (sweep >= -1e-9) sweep -= kTurn;
        sweep += (turns + 1) * kTurn;
      }
      piece.sweep = sweep;
    } else if (v.size() >= 3) {
      for (int i = 0; i < 3; ++i) piece.end[i] = v[i] * settings.unit;
    } else {
      continue;
    }
    for (int i = 0; i < 3; ++i) settings.at[i] = piece.end[i];
    if (afterCurve && name != "STRAIGHT_TRAVERSE") ForgetStart(&piece);
    if (name != "STRAIGHT_TRAVERSE") path.pieces.push_back(piece);
    afterCurve = false;
  }
  return path;
}

// Points along a piece: its ends and, for an arc, every few degrees; the radius and the normal
// coordinate change evenly.
inline void SamplePiece(const PathPiece& p, std::vector<std::array<double, 3>>* points) {
  if (!p.arc) {
    points->push_back({p.start[0], p.start[1], p.start[2]});
    points->push_back({(p.start[0] + p.end[0]) / 2, (p.start[1] + p.end[1]) / 2,
                       (p.start[2] + p.end[2]) / 2});
    points->push_back({p.end[0], p.end[1], p.end[2]});
    return;
  }
  const gcode::PlaneAxes& axes = gcode::kPlaneAxes[p.plane];
  const double r0 = std::hypot(p.start[axes.a] - p.ca, p.start[axes.b] - p.cb);
  const double r1 = std::hypot(p.end[axes.a] - p.ca, p.end[axes.b] - p.cb);
  const double a0 = std::atan2(p.start[axes.b] - p.cb, p.start[axes.a] - p.ca);
  const int steps = std::max(2, static_cast<int>(std::fabs(p.sweep) / 0.01));
  for (int k = 0; k <= steps; ++k) {
    const double f = static_cast<double>(k) / steps;
    std::array<double, 3> q;
    const double r = r0 + (r1 - r0) * f, a = a0 + p.sweep * f;
    q[axes.a] = p.ca + r * std::cos(a);
    q[axes.b] = p.cb + r * std::sin(a);
    q[axes.normal] = p.start[axes.normal] + (p.end[axes.normal] - p.start[axes.normal]) * f;
    points->push_back(q);
  }
}

inline double SegmentDistance(const std::array<double, 3>& q, const std::array<double, 3>& a,
                              const std::array<double, 3>& b) {
  double ab[3], aq[3], dot = 0, len = 0;
  for (int i = 0; i < 3; ++i) {
    ab[i] = b[i] - a[i];
    aq[i] = q[i] - a[i];
    dot += ab[i] * aq[i];
    len += ab[i] * ab[i];
  }
  const double t = len > 0 ? std::clamp(dot / len, 0.0, 1.0) : 0;
  double d = 0;
  for (int i = 0; i < 3; ++i) d += (aq[i] - t * ab[i]) * (aq[i] - t * ab[i]);
  return std::sqrt(d);
}

// Every point of `a` lies within `tolerance` of `b`'s path, met in order. Empty when so, else
// what differs first.
inline std::string FollowsPath(const std::vector<PathPiece>& a, const std::vector<PathPiece>& b,
                               double tolerance) {
  std::vector<std::vector<std::array<double, 3>>> bPoints(b.size());
  for (size_t i = 0; i < b.size(); ++i) SamplePiece(b[i], &bPoints[i]);
  size_t j = 0;       // the piece of b reached
  size_t reached = 0;  // and the segment of its points: the path is followed forwards
  constexpr size_t kWindow = 400;
  for (size_t i = 0; i < a.size(); ++i) {
    std::vector<std::array<double, 3>> points;
    SamplePiece(a[i], &points);
    for (const auto& q : points) {
      bool found = false;
      for (size_t k = j; k < b.size() && k < j + kWindow && !found; ++k) {
        const auto& s = bPoints[k];
        for (size_t m = k == j ? reached : 0; m + 1 < s.size(); ++m) {
          if (SegmentDistance(q, s[m], s[m + 1]) <= tolerance) {
            found = true;
            j = k;
            reached = m;
            break;
          }
        }
      }
      if (!found) {
        char text[200];
        std::snprintf(text, sizeof text, "move %zu: point %.4f %.4f %.4f is off the other path",
                      i + 1, q[0], q[1], q[2]);
        return text;
      }
    }
  }
  return "";
}

}  // namespace usipost::test_support
