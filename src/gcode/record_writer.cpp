// The record writer: takes the interpreter's moves (traverse, feed, arc) and writes them as path
// records, toolpath by toolpath. XY arcs become arc records split into equal pieces of at most
// half a turn (the module turns an arc of more than 4.7 radians into one straight move);
// helical arcs and arcs in the XZ and YZ planes become lines within the import's tolerance.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "gcode/program_state.h"

namespace usipost::gcode {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr long long kMaxArcLines = 1000000;  // lines for one arc at the tolerance
constexpr double kNoCentre[3] = {0, 0, 0};

// An arc in plane coordinates: centre, radii at start and end, start angle and signed sweep.
struct ArcShape {
  double ca, cb;
  double startRadius, endRadius;
  double startAngle;
  double sweep;
};

ArcShape ShapeOf(const ArcFeed& a) {
  const PlaneAxes& p = kPlaneAxes[a.plane];
  ArcShape s;
  s.ca = a.ca;
  s.cb = a.cb;
  s.sweep = a.sweep;
  if (a.shapeGiven) {
    s.startRadius = a.startRadius;
    s.endRadius = a.endRadius;
    s.startAngle = a.startAngle;
    return s;
  }
  s.startRadius = std::hypot(a.start[p.a] - a.ca, a.start[p.b] - a.cb);
  s.endRadius = std::hypot(a.end[p.a] - a.ca, a.end[p.b] - a.cb);
  s.startAngle = std::atan2(a.start[p.b] - a.cb, a.start[p.a] - a.ca);
  return s;
}

// Millimetres as metres on a grid of a picometre, far below any machine's increment: a value
// of the program ("X10.123") then becomes the double nearest to its metres (0.010123), and the
// rounding noise of arcs (sin(pi) is not 0) disappears.
double MetresOnGrid(double mm) {
  constexpr double kPicometresPerMillimetre = 1e9;
  constexpr double kPicometresPerMetre = 1e12;
  constexpr double kWholeLimit = 9e18;  // within a 64-bit integer
  const double picometres = mm * kPicometresPerMillimetre;
  if (!(std::fabs(picometres) < kWholeLimit)) return mm / 1000.0;  // off the grid: plain metres
  // Rounded half away from zero by truncation, which needs no call into the maths library.
  const long long whole = static_cast<long long>(picometres + (picometres < 0 ? -0.5 : 0.5));
  return static_cast<double>(whole) / kPicometresPerMetre;  // a whole 0 is +0, never -0
}

bool SinkFailed(ImportState& state) {
  state.error.writeFailed = true;
  return SetError(&state.error, 0, "%s", state.sinkError.c_str());
}



// Ends the open toolpath, if the tool changed, and starts the next one.
[[gnu::cold]] bool StartToolpath(ImportState& state) {
  if (state.toolpathOpen && !state.sink.endToolpath(state.sink.context, &state.sinkError)) {
    return SinkFailed(state);
  }
  char name[kToolpathNameSize];
  if (state.pendingName[0]) {
    std::snprintf(name, sizeof name, "%s", state.pendingName);
  } else {
    std::snprintf(name, sizeof name, "%s line %lld", state.tool, state.line);
  }
  const ToolpathStart start = {state.options.layerPerTool ? state.counts.toolpaths : 0, name,
                               state.tool, state.line};
  if (!state.sink.startToolpath(state.sink.context, start, &state.sinkError)) {
    return SinkFailed(state);
  }
  ++state.counts.toolpaths;
  state.counts.layers = state.options.layerPerTool ? state.counts.toolpaths : 1;
  state.toolpathOpen = true;
  state.toolChanged = false;
  state.nameFixed = false;
  return true;
}


// Writes an XY arc as arc records of at most half a turn each.
bool WriteArcRecords(ImportState& state, const ArcShape& arc, const double start[3],
                     const double end[3], bool clockwise) {
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(arc.sweep) / kPi - 1e-9)));
  if (pieces > 1) ++state.counts.arcsSplit;
  const double centre[3] = {arc.ca, arc.cb, start[2]};
  const unsigned char type = clockwise ? kClockwiseArcRecord : kCounterClockwiseArcRecord;
  for (int k = 1; k < pieces; ++k) {
    const double f = static_cast<double>(k) / pieces;
    const double angle = arc.startAngle + arc.sweep * f;
    const double radius = arc.startRadius + (arc.endRadius - arc.startRadius) * f;
    const double point[3] = {arc.ca + radius * std::cos(angle), arc.cb + radius * std::sin(angle),
                             start[2]};
    if (!EmitRecord(state, type, point, centre)) return false;
  }
  return EmitRecord(state, type, end, centre);
}

// Writes an arc as lines: no point of the arc lies further than the tolerance from them. The
// radius and the coordinate along the normal change evenly from start to end.
bool WriteArcLines(ImportState& state, const PlaneAxes& plane, const ArcShape& arc,
                   const double start[3], const double end[3], int column) {
  const double radius = std::max(arc.startRadius, arc.endRadius);
  const double tolerance = state.options.toleranceMm;
  double step = kPi / 2;
  if (tolerance < radius) step = std::min(step, 2 * std::acos(1 - tolerance / radius));
  const double count = std::ceil(std::fabs(arc.sweep) / step);
  if (!(count <= kMaxArcLines)) {
    return SetError(&state.error, column,
                    "the arc needs more than %lld lines at the tolerance %g mm", kMaxArcLines,
                    tolerance);
  }
  const long long lines = std::max(1LL, static_cast<long long>(count));
  ++state.counts.arcsAsLines;
  state.counts.arcLines += lines;
  for (long long k = 1; k < lines; ++k) {
    const double f = static_cast<double>(k) / static_cast<double>(lines);
    const double angle = arc.startAngle + arc.sweep * f;
    const double r = arc.startRadius + (arc.endRadius - arc.startRadius) * f;
    double point[3];
    point[plane.a] = arc.ca + r * std::cos(angle);
    point[plane.b] = arc.cb + r * std::sin(angle);
    point[plane.normal] = start[plane.normal] + (end[plane.normal] - start[plane.normal]) * f;
    if (!EmitRecord(state, kLineRecord, point, kNoCentre)) return false;
  }
  return EmitRecord(state, kLineRecord, end, kNoCentre);
}

}  // namespace

namespace {

// Writes a record whose points are in machine coordinates. Inlined into its callers: every
// move of a program comes through here, and calls are what a record would pay most for.
[[gnu::always_inline]] inline bool EmitMachineRecord(ImportState& state, unsigned char type,
                                                     const double end[3],
                                                     const double centre[3]) {
  if ((!state.toolpathOpen || state.toolChanged) && !StartToolpath(state)) return false;
  state.pendingName[0] = '\0';
  state.lineComment[0] = '\0';
  state.startReady = true;
  reference_host::MemRecord record;
  record.type = type;
  for (int i = 0; i < 3; ++i) {
    if (end[i] != state.lastEndMm[i]) {
      state.lastEndMm[i] = end[i];
      state.lastEndMetres[i] = MetresOnGrid(end[i]);
    }
    record.end[i] = state.lastEndMetres[i];
  }
  if (type >= kClockwiseArcRecord) {
    for (int i = 0; i < 3; ++i) record.centre[i] = MetresOnGrid(centre[i]);
  }
  if (!state.sink.record(state.sink.context, record, &state.sinkError)) {
    return SinkFailed(state);
  }
  ++state.counts.records[type];
  return true;
}

// Records are in machine coordinates: the point and the centre leave the system in force.
[[gnu::noinline]] bool EmitOffsetRecord(ImportState& state, unsigned char type,
                                        const double end[3], const double centre[3]) {
  double machineEnd[3], machineCentre[3];
  ToMachine(state.offsets, end, machineEnd);
  ToMachine(state.offsets, centre, machineCentre);
  return EmitMachineRecord(state, type, machineEnd, machineCentre);
}

[[gnu::always_inline]] inline bool EmitInForce(ImportState& state, unsigned char type,
                                               const double end[3], const double centre[3]) {
  if (state.offsets.inForce) [[unlikely]] return EmitOffsetRecord(state, type, end, centre);
  return EmitMachineRecord(state, type, end, centre);
}

// A straight move, handed to the observer (`observe` when set) and written.
[[gnu::always_inline]] inline bool WriteStraight(ImportState& state, unsigned char type,
                                                 bool (*observe)(void*, const double*),
                                                 const double end[3]) {
  if (observe != nullptr && !observe(state.options.observer.context, end)) return false;
  return EmitInForce(state, type, end, kNoCentre);
}

}  // namespace

bool EmitRecord(ImportState& state, unsigned char type, const double end[3],
                const double centre[3]) {
  return EmitInForce(state, type, end, centre);
}

bool FinishToolpaths(ImportState& state) {
  if (!FlushCompensation(state)) return false;
  if (!state.toolpathOpen) return true;
  state.toolpathOpen = false;
  if (!state.sink.endToolpath(state.sink.context, &state.sinkError)) {
    return SinkFailed(state);
  }
  return true;
}


bool WriteTraverse(ImportState& state, const double end[3]) {
  return WriteStraight(state, kRapidRecord, state.options.observer.traverse, end);
}

bool WriteFeed(ImportState& state, const double end[3]) {
  return WriteStraight(state, kLineRecord, state.options.observer.feed, end);
}

bool WriteArc(ImportState& state, const ArcFeed& arc) {
  const MoveSink& o = state.options.observer;
  if (o.arc != nullptr && !o.arc(o.context, arc)) return false;
  const bool helical = std::fabs(arc.end[kPlaneAxes[arc.plane].normal] -
                                 arc.start[kPlaneAxes[arc.plane].normal]) > 1e-9;
  const ArcShape shape = ShapeOf(arc);
  if (helical || arc.plane != 0) {
    return WriteArcLines(state, kPlaneAxes[arc.plane], shape, arc.start, arc.end, arc.column);
  }
  return WriteArcRecords(state, shape, arc.start, arc.end, arc.clockwise);
}

bool Traverse(ImportState& state, const double end[3]) {
  if (state.comp.engaged) [[unlikely]] return CompensatedStraight(state, 0, end);
  return WriteStraight(state, kRapidRecord, state.options.observer.traverse, end);
}

bool Feed(ImportState& state, const double end[3]) {
  if (state.comp.engaged) [[unlikely]] return CompensatedStraight(state, 1, end);
  return WriteStraight(state, kLineRecord, state.options.observer.feed, end);
}

bool Arc(ImportState& state, const ArcFeed& arc) {
  if (state.comp.engaged) [[unlikely]] return CompensatedArc(state, arc);
  return WriteArc(state, arc);
}

}  // namespace usipost::gcode
