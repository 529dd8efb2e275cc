// The state of one program import: the options, the modal settings of the program (motion,
// plane, distances, units, retract mode), the position, the drilling cycle in force, the tool and
// the toolpath being written, the counts of the summary and the sink that takes the records.
// One ImportState lives for one program; it owns no memory beyond the caller's sink.
#pragma once

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "gcode/block_words.h"
#include "gcode/canonical_moves.h"
#include "gcode/coordinate_offsets.h"
#include "gcode/cutter_compensation.h"
#include "gcode/dialect_lines.h"
#include "gcode/parameters.h"
#include "reference_host/memory_host.h"

namespace usipost::gcode {

inline constexpr int kToolpathNameSize = 64;  // the host's toolpath name buffer
inline constexpr int kToolNameSize = 16;      // "T" and up to 8 digits

// Path record types as the host hands them to the module.
inline constexpr unsigned char kRapidRecord = 0;
inline constexpr unsigned char kLineRecord = 1;
inline constexpr unsigned char kClockwiseArcRecord = 2;
inline constexpr unsigned char kCounterClockwiseArcRecord = 3;

// The program gives millimetres or inches; job coordinates are in metres.
inline constexpr double kMillimetresPerInch = 25.4;

struct ImportOptions {
  bool layerPerTool = false;  // each toolpath in a layer of its own (else all in layer 0)
  double toleranceMm = 0.01;  // largest distance between an arc and the lines that replace it
  // Where the tool stands before the program's first move, in the program's units: the axes a
  // program cuts from before giving them (a feed move first) start here, the work origin unless
  // the user says otherwise.
  double start[3] = {0, 0, 0};
  bool strict = false;  // an M code the import does not know stops it, instead of being skipped
  // Every move of the interpreter is handed to this too, before it is written (the differential
  // test against the reference interpreter reads them).
  MoveSink observer;
  // Blocks the program may execute (loops counted each time round) before it is taken for a
  // program without end.
  long long maxBlocks = 1000000000;
  // Asked now and then: not 0 when the user interrupted the import (Ctrl-C).
  int (*interrupted)() = nullptr;
  // The program's messages, (MSG,..), (DEBUG,..) and (PRINT,..), with parameters put in.
  void (*note)(void* context, long long line, const char* kind, const std::string& text) = nullptr;
  void* noteContext = nullptr;
  // Where the machine's zero lies in the job's coordinates: given, moves in machine coordinates
  // (G53) become records; otherwise they are left out and the axes they move become unknown.
  // The diameter of a tool (mm) for cutter compensation, or a negative number when it is not
  // known; none: no tool's diameter is known.
  double (*toolDiameterMm)(void* context, int tool) = nullptr;
  void* toolContext = nullptr;
  // Feed moves with the spindle or laser off (after M5, or at S0) are travel: written as rapids
  // when set, else only counted.
  bool travelAsRapids = false;
  bool machineOriginGiven = false;
  double machineOrigin[3] = {0, 0, 0};  // mm
  // Where a subroutine the program calls but does not define is looked for, as NAME.ngc: the
  // program's folder (this one when given; else the folder of the program's file, none for a
  // program in memory), then these, in order.
  std::string programFolder;
  std::vector<std::string> includeFolders;
};

// A toolpath the import starts: what the job says about it.
struct ToolpathStart {
  int layer;             // layer index, from 0
  const char* name;      // the comment before it, or "<tool> line <n>"
  const char* toolName;  // "T3"; "T0" before the program selects a tool
  long long line;        // program line of its first record
};

// Where the records go. Each function returns 1, or 0 with `error` saying why (a write failure).
struct RecordSink {
  void* context;  // handed back
  int (*startToolpath)(void* context, const ToolpathStart& start, std::string* error);
  int (*record)(void* context, const reference_host::MemRecord& record, std::string* error);
  int (*endToolpath)(void* context, std::string* error);
};

// What the import did, for the summary.
struct ImportCounts {
  long long lines = 0;                  // program lines read
  long long records[4] = {0, 0, 0, 0};  // records written by type: rapid, line, two arc types
  int toolpaths = 0;                    // toolpaths started
  int layers = 0;                       // layers used
  long long arcsAsLines = 0;        // helical arcs and arcs outside the XY plane made into lines
  long long arcLines = 0;           // lines written for them
  long long arcsSplit = 0;          // arcs over half a turn written as two or more arcs
  long long holes = 0;              // holes of drilling cycles expanded into moves
  long long machinePlaceMoves = 0;  // G28, G30, G53 moves left out (their axes became unknown)
  long long endLine = 0;            // line of the program end (M2, M30 or the closing "%"); 0: none
  long long startLine = 0;          // line of the move that took axes from the start; 0: none
  unsigned startAxes = 0;           // those axes: bit 0 X, bit 1 Y, bit 2 Z
  long long unknownMSkipped = 0;    // M codes the import does not know, skipped
  int unknownMCodes[8] = {};        // the first different ones, for the summary
  int unknownMCodeCount = 0;
  long long dialect[kDialectKinds] = {};      // dialect lines and words taken, by kind
  long long dialectLine[kDialectKinds] = {};  // the first line of each kind
};

// No place at all: equal to no coordinate.
inline constexpr double kNotAPlace = std::numeric_limits<double>::quiet_NaN();

// Modal motion: a G code times ten, or none.
inline constexpr int kNoMotion = -1;

struct DrillCycle {
  // The position along the plane's normal when the cycle mode began (mm): the G98 retract level.
  // It is kept while cycles follow each other, even across a change of plane.
  double initialLevel;
  double rWord;     // R as last given (mm; an increment from initialLevel under G91)
  double zWord;     // the depth word as last given (mm; an increment from the R plane under G91)
  double qWord;     // peck depth of G73 and G83 (mm)
  bool hasR, hasZ, hasQ;
  // Back boring (G87): the offsets off the hole along the plane's axes and the top of the bore
  // (an increment from the bottom under G91), in program units as last given.
  double backOffset[2];
  double middleWord;
  bool hasBack[3];
  bool active;  // a cycle mode is in force (cleared by G80 and the other motions)
};

// A reference position G28.1 or G30.1 stored (machine coordinates, mm).
struct ReferencePlace {
  bool stored = false;
  double machine[3] = {0, 0, 0};
};

// The control points of a NURBS block (G5.2 ... G5.3) as they come: X, Y (mm, the system in
// force) and the weight; cut when G5.3 closes the block.
inline constexpr int kMaxNurbsOrder = 10;
struct NurbsBlock {
  bool open = false;
  int order = 3;
  long long line = 0;  // where G5.2 opened it
  int column = 0;
  std::vector<std::array<double, 3>> points;
};

struct ImportState {
  ImportOptions options;
  RecordSink sink;
  ImportCounts counts;
  ImportError error{};
  long long line = 0;  // line being executed

  // Modal settings.
  int motion = kNoMotion;       // G0, G1, G2, G3, G73 or G81..G89, times ten
  int plane = 170;              // G17, G18 or G19 times ten
  bool incremental = false;     // G91: axis words are increments
  bool centreAbsolute = false;  // G90.1: I, J, K are absolute (G91.1, incremental, by default)
  double unitMm = 1.0;          // millimetres per program unit: G21 1, G20 25.4
  bool retractToR = false;      // G99: cycles retract to the R plane (G98, to the initial Z)
  bool programStarted = false;  // a "%" or a word was read (a later "%" ends the program)
  bool moved = false;           // a motion block ran (program numbers may only stand before)
  bool ended = false;           // M2, M30 or the closing "%": the rest is not read

  double pos[3] = {0, 0, 0};              // current position, mm, in the system in force
  // The last end point written, in mm and on the grid in metres: an axis that does not move
  // keeps its metres without being converted again.
  double lastEndMm[3] = {kNotAPlace, kNotAPlace, kNotAPlace};
  double lastEndMetres[3] = {0, 0, 0};
  bool known[3] = {false, false, false};  // the program has given this axis
  DrillCycle cycle{};
  // The spindle (or laser): given by M3, M4 or M5 at least once; turning; its speed S is 0.
  bool spindleKnown = false, spindleRunning = false, speedZero = false;

  // A record was written and X, Y and Z are known: a feed move may start from the position.
  bool startReady = false;

  // Tool and toolpaths.
  char tool[kToolNameSize] = "T0";          // the tool cutting
  char selectedTool[kToolNameSize] = "T0";  // the last T word: the tool an M6 puts in
  bool usesToolChange = false;  // an M6 was read: from then on a T word alone only selects
  bool toolChanged = false;     // the next record starts a new toolpath
  bool toolpathOpen = false;
  char pendingName[kToolpathNameSize] = "";  // the name of the next toolpath
  bool nameFixed = false;  // a tool change fixed pendingName: later comments do not replace it
  char lineComment[kToolpathNameSize] = "";  // the last comment on a line of its own since a move
  std::string sinkError;                     // what the sink said when it failed

  // The coordinate systems: records are in machine coordinates, the position in the system in
  // force. And the cutter compensation stage.
  CoordinateOffsets offsets;
  CutterCompensation comp;

  // Parameters of the program (#1.., #<name>); the machine state answers the read-only ones
  // (position, modes, offsets) through parameters.hook.
  ParameterStore parameters;

  // Kept behind the fields every block uses. P and Q of the last cubic spline (mm): a cubic
  // without I and J starts in their opposite. The NURBS block being read. The reference
  // positions G28.1 and G30.1 stored. Tool diameters the program set (G10 L1, L10, L11), mm, by
  // tool number: before the options'.
  double splineEndOffset[2] = {0, 0};
  NurbsBlock nurbs;
  ReferencePlace references[2];  // of G28 and of G30
  std::vector<std::pair<int, double>> toolDiameters;
};

// A feed move now is travel: the program turned the spindle or laser off (M5, S0).
inline bool SpindleOff(const ImportState& state) {
  return state.spindleKnown && (!state.spindleRunning || state.speedZero);
}

// Counts a dialect line or word the import took, for the summary.
inline void NoteDialect(ImportState& state, DialectKind kind) {
  if (state.counts.dialect[kind]++ == 0) state.counts.dialectLine[kind] = state.line;
}

// Makes the store answer the read-only parameters (#5420.., #<_x>, #<_metric>, ...) from the
// state.
void AnswerStateParameters(ImportState& state);

// Copies the comment, cut at a character boundary to fit the host's toolpath name.
void CopyName(char (&name)[kToolpathNameSize], std::string_view comment);

// Executes one parsed block. False with state.error filled (its column) when the block cannot
// be followed. `words` is consumed: values are not kept beyond the call.
bool ExecuteBlock(ImportState& state, const BlockWords& words);

// Writes one record, starting a toolpath first when none is open or the tool changed. Points in
// millimetres; the record gets metres. False with state.error filled when the sink failed.
bool EmitRecord(ImportState& state, unsigned char type, const double end[3],
                const double centre[3]);

// The interpreter's moves (mm, work coordinates): handed to the observer, then written as
// records. False with state.error filled.
bool Traverse(ImportState& state, const double end[3]);
bool Feed(ImportState& state, const double end[3]);
bool Arc(ImportState& state, const ArcFeed& arc);

// The same, written at once: what the cutter compensation stage hands on.
bool WriteTraverse(ImportState& state, const double end[3]);
bool WriteFeed(ImportState& state, const double end[3]);
bool WriteArc(ImportState& state, const ArcFeed& arc);

// Cutter compensation: G40, G41, G42, G41.1, G42.1 (false with state.error filled); the moves
// while it is engaged (`end` the programmed end; kind 0 traverse, 1 feed); the moves it holds,
// written (at the program's end).
bool SetCompensation(ImportState& state, const BlockWords& words, const BlockCode& code);
bool CompensatedStraight(ImportState& state, int kind, const double end[3]);
bool CompensatedArc(ImportState& state, const ArcFeed& arc);
bool FlushCompensation(ImportState& state);

// Ends the open toolpath, if any (at the end of the program). False when the sink failed.
bool FinishToolpaths(ImportState& state);

// Moves of the motion modes, from the current position to `end` (mm). Each returns false with
// state.error filled. `words` gives the arc centre, radius and cycle words.
bool MoveRapid(ImportState& state, const double end[3], const bool given[3]);
bool MoveFeed(ImportState& state, const double end[3]);  // from a ready start
bool MoveArc(ImportState& state, const double end[3], const BlockWords& words, bool clockwise);
bool DrillHoles(ImportState& state, const BlockWords& words);
// G5 and G5.1 to `end`; `column` for errors.
bool MoveSpline(ImportState& state, const double end[3], const BlockWords& words, int column);
// A NURBS block: G5.2 opens it (the position its first control point), each block of it adds a
// control point (X, Y, weight P, order L), G5.3 closes it and cuts the curve.
bool OpenNurbs(ImportState& state, const BlockWords& words, int column);
bool NurbsOrder(ImportState& state, const BlockWords& words);
bool AddNurbsPoint(ImportState& state, const double end[3], const BlockWords& words, int column);
bool CloseNurbs(ImportState& state, int column);

// X and Y of the polar words "@" (radius) and "^" (angle) of the block, and Z of its Z word, in
// `end` (mm; the axes given in `given`). False with state.error filled.
bool PolarPoint(ImportState& state, const BlockWords& words, double end[3], bool given[3]);

// G10 L2, G10 L20, G52, G92, G92.1, G92.2, G92.3: false with state.error filled.
bool SetOffsets(ImportState& state, const BlockWords& words, const BlockCode& code);
// G54..G59.3.
bool SelectWorkSystem(ImportState& state, const BlockCode& code);

// Makes the position a place a feed move, an arc or a cycle can start from. Before the first
// record the axes not given yet are taken from the start position (and counted for the
// warning) and a rapid to it is written; later an unknown axis (after G28, G30, G53) is an
// error, with state.error filled; `move` names the move.
bool RequireKnownStart(ImportState& state, int column, const char* move);

// Takes one axis not given yet from the start position (an incremental move before the first
// record); false with state.error filled after it.
bool TakeStartAxis(ImportState& state, int axis, int column);

}  // namespace usipost::gcode
