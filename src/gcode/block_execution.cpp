// Executes one block of a G-code program: checks its words and codes against what the import can
// follow, applies the modal settings in the order a machine applies them (tool, plane, units,
// distances, retract mode, then the motion) and hands the motion to the moves. Every code the
// import knows is a row of the tables below; a code without a row is refused, never ignored.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "module/module_surface.h"
#include "gcode/program_state.h"

namespace usipost::gcode {

namespace {

// Codes of one group exclude each other in a block.
enum GGroup {
  kMotionGroup,        // G0 G1 G2 G3 G80 G81..G89
  kPlaneGroup,         // G17 G18 G19
  kDistanceGroup,      // G90 G91
  kCentreGroup,        // G90.1 G91.1
  kUnitsGroup,         // G20 G21
  kReturnGroup,        // G98 G99
  kWorkOffsetGroup,    // G54..G59.3
  kFeedModeGroup,      // G93 G94 G95
  kSpindleModeGroup,   // G96 G97
  kCutterGroup,        // G40 G41 G41.1 G42 G42.1
  kLengthGroup,        // G43 G44 G49
  kPathGroup,          // G61 G61.1 G64
  kCancelGroup,        // G15 G50.1 G67 G69: cancel modes the import refuses anyway
  kDwellGroup,         // G4
  kExactStopGroup,     // G9
  kMachinePlaceGroup,  // G28 G30 G53: moves to places the program does not give
  kOffsetGroup,        // G10 G52 G92 G92.1 G92.2 G92.3: coordinate systems and offsets
  kRefusedGroup,       // codes the import cannot follow
  kGroupCount
};

struct GCodeRow {
  int code;             // G code times ten
  GGroup group;         // codes of one group exclude each other in a block
  const char* refusal;  // why the import cannot follow it (kRefusedGroup only)
};

constexpr const char* kAxisPlaneRefusal =
    "the axis planes UV, WU and VW (G17.1, G18.1, G19.1) cannot be imported: jobs hold X, Y and "
    "Z only";
constexpr const char* kLatheCycleRefusal =
    "lathe cycles (G70, G71, G72) cannot be imported: they turn a profile on a lathe";

constexpr GCodeRow kGCodes[] = {
    {0, kMotionGroup, nullptr},   // rapid
    {10, kMotionGroup, nullptr},  // feed move
    {20, kMotionGroup, nullptr},  // clockwise arc
    {30, kMotionGroup, nullptr},  // counter-clockwise arc
    {40, kDwellGroup, nullptr},   // dwell: no motion
    {50, kMotionGroup, nullptr},  // cubic spline
    {51, kMotionGroup, nullptr},  // quadratic spline
    {52, kMotionGroup, nullptr},  // opens a NURBS block
    {53, kMotionGroup, nullptr},  // closes it
    {70, kRefusedGroup, "lathe diameter mode (G7) cannot be imported: X would be a diameter"},
    {80, kRefusedGroup, "lathe radius mode (G8) cannot be imported: lathe programs turn, not mill"},
    {90, kExactStopGroup, nullptr},  // exact stop for one block
    {100, kOffsetGroup, nullptr},  // coordinate system data (G10 L2, L20)
    {150, kCancelGroup, nullptr},  // polar coordinates off
    {160, kRefusedGroup, "polar coordinates (G16) cannot be imported"},
    {170, kPlaneGroup, nullptr},
    {171, kRefusedGroup, kAxisPlaneRefusal},
    {181, kRefusedGroup, kAxisPlaneRefusal},
    {191, kRefusedGroup, kAxisPlaneRefusal},
    {180, kPlaneGroup, nullptr},
    {190, kPlaneGroup, nullptr},
    {200, kUnitsGroup, nullptr},         // inches
    {210, kUnitsGroup, nullptr},         // millimetres
    {280, kMachinePlaceGroup, nullptr},  // to the reference position: the axes become unknown
    {281, kMachinePlaceGroup, nullptr},  // stores the position as the reference position
    {300, kMachinePlaceGroup, nullptr},  // to the second reference position, likewise
    {301, kMachinePlaceGroup, nullptr},  // and as the second one
    {330, kRefusedGroup,
     "spindle-synchronised motion (G33) cannot be imported: its path follows the spindle"},
    {331, kRefusedGroup,
     "rigid tapping (G33.1) cannot be imported: its path follows the spindle"},
    {382, kRefusedGroup, "probing (G38) cannot be imported: its path depends on the part"},
    {383, kRefusedGroup, "probing (G38) cannot be imported: its path depends on the part"},
    {384, kRefusedGroup, "probing (G38) cannot be imported: its path depends on the part"},
    {385, kRefusedGroup, "probing (G38) cannot be imported: its path depends on the part"},
    {400, kCutterGroup, nullptr},  // cutter compensation off
    {410, kCutterGroup, nullptr},
    {411, kCutterGroup, nullptr},
    {420, kCutterGroup, nullptr},
    {421, kCutterGroup, nullptr},
    {430, kLengthGroup, nullptr},  // tool length offset: the program gives the tool tip
    {431, kLengthGroup, nullptr},  // the same, given in the block
    {432, kLengthGroup, nullptr},  // the same, added to the one in force
    {440, kLengthGroup, nullptr},
    {490, kLengthGroup, nullptr},
    {501, kCancelGroup, nullptr},  // mirroring off
    {510, kRefusedGroup, "scaling (G51) cannot be imported"},
    {511, kRefusedGroup, "mirroring (G51.1) cannot be imported"},
    {520, kOffsetGroup, nullptr},  // local offset
    {530, kMachinePlaceGroup, nullptr},  // a rapid in machine coordinates, likewise
    {540, kWorkOffsetGroup, nullptr},
    {541, kRefusedGroup, "extended work offsets (G54.1) cannot be imported"},
    {550, kWorkOffsetGroup, nullptr},
    {560, kWorkOffsetGroup, nullptr},
    {570, kWorkOffsetGroup, nullptr},
    {580, kWorkOffsetGroup, nullptr},
    {590, kWorkOffsetGroup, nullptr},
    {591, kWorkOffsetGroup, nullptr},
    {592, kWorkOffsetGroup, nullptr},
    {593, kWorkOffsetGroup, nullptr},
    {610, kPathGroup, nullptr},  // exact path
    {611, kPathGroup, nullptr},
    {640, kPathGroup, nullptr},  // blending
    {650, kRefusedGroup, "macro calls (G65) cannot be imported"},
    {660, kRefusedGroup, "macro calls (G66) cannot be imported"},
    {670, kCancelGroup, nullptr},  // modal macro call off
    {680, kRefusedGroup, "coordinate rotation (G68) cannot be imported"},
    {690, kCancelGroup, nullptr},  // rotation off
    {700, kRefusedGroup, kLatheCycleRefusal},
    {710, kRefusedGroup, kLatheCycleRefusal},
    {711, kRefusedGroup, kLatheCycleRefusal},
    {720, kRefusedGroup, kLatheCycleRefusal},
    {721, kRefusedGroup, kLatheCycleRefusal},
    {730, kMotionGroup, nullptr},  // chip-breaking peck drilling
    {740, kMotionGroup, nullptr},  // left-hand tapping: the moves of G84
    {760, kRefusedGroup, "lathe threading (G76) cannot be imported: its path follows the spindle"},
    {800, kMotionGroup, nullptr},         // cycle off
    {810, kMotionGroup, nullptr},         // drilling
    {820, kMotionGroup, nullptr},         // drilling with dwell
    {830, kMotionGroup, nullptr},         // peck drilling
    {840, kMotionGroup, nullptr},         // tapping
    {850, kMotionGroup, nullptr},         // boring, feed out
    {860, kMotionGroup, nullptr},         // boring, spindle stop, rapid out
    {870, kMotionGroup, nullptr},         // back boring
    {880, kMotionGroup, nullptr},         // boring, manual retract: taken as a rapid out
    {890, kMotionGroup, nullptr},         // boring with dwell, feed out
    {900, kDistanceGroup, nullptr},
    {901, kCentreGroup, nullptr},
    {910, kDistanceGroup, nullptr},
    {911, kCentreGroup, nullptr},
    {920, kOffsetGroup, nullptr},  // the position reads the given values
    {921, kOffsetGroup, nullptr},  // offset cleared
    {922, kOffsetGroup, nullptr},  // offset suspended
    {923, kOffsetGroup, nullptr},  // offset restored
    {930, kFeedModeGroup, nullptr},  // feeds are not imported
    {940, kFeedModeGroup, nullptr},
    {950, kFeedModeGroup, nullptr},
    {960, kSpindleModeGroup, nullptr},  // spindle speeds are not imported
    {970, kSpindleModeGroup, nullptr},
    {980, kReturnGroup, nullptr},  // cycles retract to the initial level
    {990, kReturnGroup, nullptr},  // cycles retract to the R plane
};

enum MAction { kMSkip, kMToolChange, kMProgramEnd, kMRefused };

struct MCodeRow {
  int code;             // M number
  MAction action;       // what the import does with it
  const char* refusal;  // why it cannot be followed (kMRefused)
};

constexpr MCodeRow kMCodes[] = {
    {0, kMSkip, nullptr},  // program stop
    {1, kMSkip, nullptr},  // optional stop
    {2, kMProgramEnd, nullptr},
    {3, kMSkip, nullptr},        // spindle clockwise
    {4, kMSkip, nullptr},        // spindle counter-clockwise
    {5, kMSkip, nullptr},        // spindle stop
    {6, kMToolChange, nullptr},  // tool change to the T word of its block, else the last one
    {7, kMSkip, nullptr},        // mist coolant
    {8, kMSkip, nullptr},        // flood coolant
    {9, kMSkip, nullptr},        // coolant off
    {30, kMProgramEnd, nullptr},
    {48, kMSkip, nullptr},  // overrides on
    {49, kMSkip, nullptr},  // overrides off
    {97, kMRefused, "local subprogram calls (M97) cannot be imported"},
    {98, kMRefused, "subprogram calls (M98) cannot be imported"},
    {99, kMRefused, "subprogram returns (M99) cannot be imported"},
};

// What each letter is in a block; letters without a role are refused with their reason.
struct LetterRow {
  char letter;
  const char* refusal;  // nullptr: the letter is understood
};

constexpr const char* kAxisRefusal = "the axis %c cannot be imported: jobs hold X, Y and Z only";

constexpr LetterRow kLetters[26] = {
    {'A', kAxisRefusal},
    {'B', kAxisRefusal},
    {'C', kAxisRefusal},
    {'D', nullptr},  // cutter compensation number (G41 and G42 are refused)
    {'E', "the word E (an extruder or extra axis) cannot be imported"},
    {'F', nullptr},  // feed: not imported
    {'G', nullptr},
    {'H', nullptr},  // tool length offset number
    {'I', nullptr},
    {'J', nullptr},
    {'K', nullptr},
    {'L', nullptr},  // cycle repeats
    {'M', nullptr},
    {'N', nullptr},  // line number
    {'O', nullptr},  // program number (checked below)
    {'P', nullptr},  // dwell time
    {'Q', nullptr},  // peck depth
    {'R', nullptr},  // arc radius, cycle R plane
    {'S', nullptr},  // spindle speed: not imported
    {'T', nullptr},  // tool
    {'U', kAxisRefusal},
    {'V', kAxisRefusal},
    {'W', kAxisRefusal},
    {'X', nullptr},
    {'Y', nullptr},
    {'Z', nullptr},
};

// Row index + 1 of every G code times ten (0: no row), so that a block finds its codes at once.
constexpr int kMaxGCode = 1000;
struct GCodeIndex {
  unsigned char rowPlusOne[kMaxGCode];
};
constexpr GCodeIndex MakeGCodeIndex() {
  GCodeIndex index{};
  for (size_t i = 0; i < sizeof kGCodes / sizeof kGCodes[0]; ++i) {
    index.rowPlusOne[kGCodes[i].code] = static_cast<unsigned char>(i + 1);
  }
  return index;
}
constexpr GCodeIndex kGCodeIndex = MakeGCodeIndex();
static_assert(sizeof kGCodes / sizeof kGCodes[0] < 255, "row numbers fit the index");

const GCodeRow* FindGCode(int code) {
  if (code < 0 || code >= kMaxGCode || kGCodeIndex.rowPlusOne[code] == 0) return nullptr;
  return &kGCodes[kGCodeIndex.rowPlusOne[code] - 1];
}

const MCodeRow* FindMCode(int code) {
  for (const MCodeRow& row : kMCodes) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// "G90.1", "G1" from a code times ten.
void GCodeText(int code, char* text, int size) {
  if (code % 10) {
    std::snprintf(text, static_cast<size_t>(size), "G%d.%d", code / 10, code % 10);
  } else {
    std::snprintf(text, static_cast<size_t>(size), "G%d", code / 10);
  }
}

bool IsArcMotion(int motion) { return motion == 20 || motion == 30; }
bool IsSplineMotion(int motion) { return motion == 50 || motion == 51; }
bool IsCycleMotion(int motion) {
  return (motion >= 810 && motion <= 890) || motion == 730 || motion == 740;
}

bool Fail(ImportState& state, int column, const char* message) {
  return SetError(&state.error, column, "%s", message);
}

// The G codes of a block by group. Only the groups in `given` hold a code; the others are left
// unset, so that sorting a block costs nothing for the groups it does not name.
struct CodesByGroup {
  unsigned given = 0;                  // bit per group
  const BlockCode* code[kGroupCount];  // valid where `given` has the group's bit

  const BlockCode* operator[](GGroup group) const {
    return (given >> group) & 1u ? code[group] : nullptr;
  }
};

// A block that resets the modes ("G0 G17 G40 G49 G80 G90") gives G80 with a motion code: without
// axis words nothing moves, the cycle ends and the motion code is the mode that follows.
bool IsSafetyBlockPair(const BlockWords& w, const BlockCode& a, const BlockCode& b) {
  constexpr unsigned kAxes = LetterBit('X') | LetterBit('Y') | LetterBit('Z');
  const auto plainMotion = [](int code) { return code == 0 || code == 10 || code == 20 ||
                                                 code == 30; };
  return (w.present & kAxes) == 0 && ((a.code == 800 && plainMotion(b.code)) ||
                                      (b.code == 800 && plainMotion(a.code)));
}

// The codes of the block by group; false when a code is unknown or refused, or two share a group.
bool SortCodes(ImportState& state, const BlockWords& w, CodesByGroup& byGroup) {
  for (int i = 0; i < w.gCount; ++i) {
    const BlockCode& g = w.g[i];
    const GCodeRow* row = FindGCode(g.code);
    if (row != nullptr && row->group != kRefusedGroup && byGroup[row->group] == nullptr) {
      byGroup.code[row->group] = &g;
      byGroup.given |= 1u << row->group;
      continue;
    }
    if (row != nullptr && row->group == kRefusedGroup) return Fail(state, g.column, row->refusal);
    if (row != nullptr && IsSafetyBlockPair(w, *byGroup[row->group], g)) {
      if (byGroup.code[row->group]->code == 800) byGroup.code[row->group] = &g;
      continue;
    }
    char text[16];
    GCodeText(g.code, text, sizeof text);
    if (row == nullptr) {
      return SetError(&state.error, g.column, "%s is not a G code the import can follow", text);
    }
    char other[16];
    GCodeText(byGroup[row->group]->code, other, sizeof other);
    return SetError(&state.error, g.column, "%s and %s cannot stand in one block", other, text);
  }
  return true;
}

constexpr unsigned RefusedLetters() {
  unsigned mask = 0;
  for (const LetterRow& row : kLetters) mask |= row.refusal != nullptr ? LetterBit(row.letter) : 0;
  return mask;
}

// M66, M67 and M68 (wait on an input, set an analog output) give their input or output in E.
bool EIsAChannel(const BlockWords& w) {
  for (int i = 0; i < w.mCount; ++i) {
    if (w.m[i].code >= 66 && w.m[i].code <= 68) return true;
  }
  return false;
}

bool CheckLetters(ImportState& state, const BlockWords& w) {
  if ((w.present & RefusedLetters()) == 0) return true;
  for (const LetterRow& row : kLetters) {
    if (row.letter == 'E' && Has(w, 'E') && EIsAChannel(w)) continue;
    if (row.refusal != nullptr && Has(w, row.letter)) {
      return SetError(&state.error, Column(w, row.letter), row.refusal, row.letter);
    }
  }
  return true;
}

// A comment on a line of its own may name the toolpath of the next tool change; until a tool
// change fixes the name, the last comment before a toolpath's first record names it.
void NoteComment(ImportState& state, const BlockWords& w, bool ownLine) {
  if (ownLine) CopyName(state.lineComment, w.comment);
  if (!state.nameFixed) CopyName(state.pendingName, w.comment);
}

constexpr unsigned kLineNumberLetter = LetterBit('N');

// A program number ("O1234" alone on its line before the first move) is skipped; any other O
// word is a subprogram, a label or flow control.
bool ProgramNumber(ImportState& state, const BlockWords& w) {
  if (w.present != LetterBit('O') || w.gCount || w.mCount || state.moved) {
    return Fail(state, Column(w, 'O'), kSubprogramRefusal);
  }
  state.programStarted = true;
  if (!w.comment.empty()) NoteComment(state, w, true);
  return true;
}

bool SelectTool(ImportState& state, const BlockWords& w) {
  const double t = Value(w, 'T');
  if (!(t >= 0) || t > 99999999 || t != std::floor(t)) {
    return Fail(state, Column(w, 'T'), "the tool number T must be a whole number from 0");
  }
  std::snprintf(state.selectedTool, sizeof state.selectedTool, "T%d", static_cast<int>(t));
  return true;
}

// The tool selected goes in: the next record starts a toolpath, named by the comment of this
// block or else by the last comment on a line of its own since the last move.
void ChangeTool(ImportState& state, const BlockWords& w) {
  std::memcpy(state.tool, state.selectedTool, sizeof state.tool);
  state.toolChanged = true;
  if (!w.comment.empty()) {
    CopyName(state.pendingName, w.comment);
  } else if (state.lineComment[0] != '\0' || !state.nameFixed) {
    // A change that follows another without a move between ("T1" then "M6") keeps its name.
    std::memcpy(state.pendingName, state.lineComment, sizeof state.pendingName);
  }
  state.nameFixed = true;
  state.lineComment[0] = '\0';
}

// Words that only an arc or a cycle uses would change the path if they meant something else.
bool CheckMotionWords(ImportState& state, const BlockWords& w) {
  const bool arc = IsArcMotion(state.motion), cycle = IsCycleMotion(state.motion);
  const bool spline = IsSplineMotion(state.motion);
  const char* onlyArcs = "IJK";
  for (const char* c = onlyArcs; *c; ++c) {
    if (Has(w, *c) && !arc && !(spline && *c != 'K') && state.motion != 870) {
      return SetError(&state.error, Column(w, *c),
                      cycle ? "the word %c cannot be imported with a drilling cycle"
                            : "the word %c is an arc centre, but no arc (G2, G3) is in force",
                      *c);
    }
  }
  if (Has(w, 'R') && !arc && !cycle) {
    return Fail(state, Column(w, 'R'),
                "the word R is an arc radius or a cycle's R plane, but neither is in force");
  }
  if (Has(w, 'L') && !cycle && state.motion != 52) {
    return Fail(state, Column(w, 'L'), "the word L repeats a drilling cycle, but none is in force");
  }
  return true;
}

// Increments on axes whose position is not known yet start from the start position.
[[gnu::cold]] bool TakeStartAxes(ImportState& state, const BlockWords& w) {
  for (int i = 0; i < 3; ++i) {
    const char axis = "XYZ"[i];
    if (Has(w, axis) && !state.known[i] && !TakeStartAxis(state, i, Column(w, axis))) {
      return false;
    }
  }
  return true;
}

// Polar words give X and Y as a radius "@" and an angle "^" (degrees) about the origin of the
// system in force, in the XY plane only; under G91 they add to the radius and the angle of the
// position. A word not given keeps the position's radius or angle.
}  // namespace

[[gnu::noinline]] bool PolarPoint(ImportState& state, const BlockWords& w, double end[3],
                                  bool given[3]) {
  const int column = Column(w, Has(w, kPolarRadius) ? kPolarRadius : kPolarAngle);
  if (state.plane != 170) {
    return Fail(state, column, "polar coordinates (@, ^) can only stand in the XY plane (G17)");
  }
  if (Has(w, 'X') || Has(w, 'Y')) {
    return Fail(state, Column(w, Has(w, 'X') ? 'X' : 'Y'),
                "X and Y cannot stand beside polar coordinates (@, ^)");
  }
  for (int i = 0; i < 2; ++i) {
    if (!state.known[i] && !TakeStartAxis(state, i, column)) return false;
  }
  const double radius = std::hypot(state.pos[0], state.pos[1]);
  const double angle = std::atan2(state.pos[1], state.pos[0]) * 180 / std::numbers::pi;
  double r = Has(w, kPolarRadius) ? Value(w, kPolarRadius) * state.unitMm : 0;
  double a = Has(w, kPolarAngle) ? Value(w, kPolarAngle) : 0;
  if (state.incremental || !Has(w, kPolarRadius)) r += radius;
  if (state.incremental || !Has(w, kPolarAngle)) a += angle;
  const double radians = a * std::numbers::pi / 180;
  end[0] = r * std::cos(radians);
  end[1] = r * std::sin(radians);
  given[0] = given[1] = true;
  if (Has(w, 'Z')) {
    given[2] = true;
    const double v = Value(w, 'Z') * state.unitMm;
    end[2] = state.incremental ? state.pos[2] + v : v;
  }
  return true;
}

namespace {

// The end point of a move from the axis words: absolute or added to the position (mm).
bool TargetPoint(ImportState& state, const BlockWords& w, double end[3], bool given[3]) {
  if (w.present & kPolarWords) [[unlikely]] {
    for (int i = 0; i < 3; ++i) {
      end[i] = state.pos[i];
      given[i] = false;
    }
    if (Has(w, 'Z') && state.incremental && !state.known[2] && !TakeStartAxis(state, 2, 1)) {
      return false;
    }
    return PolarPoint(state, w, end, given);
  }
  if (state.incremental && !state.startReady && !TakeStartAxes(state, w)) return false;
  // X, Y and Z are neighbours in the words: axis i is the slot of X plus i.
  constexpr int kX = WordIndex('X');
  static_assert(WordIndex('Y') == kX + 1 && WordIndex('Z') == kX + 2);
  for (int i = 0; i < 3; ++i) {
    given[i] = (w.present >> (kX + i)) & 1u;
    end[i] = state.pos[i];
    if (!given[i]) continue;
    const double v = w.value[kX + i] * state.unitMm;
    end[i] = state.incremental ? state.pos[i] + v : v;
  }
  return true;
}

// A feed move with the spindle or laser off: travel, counted, and a rapid when the user says so.
[[gnu::cold]] bool MoveTravel(ImportState& state, const double end[3], const bool given[3]) {
  NoteDialect(state, kTravelMoves);
  if (state.options.travelAsRapids) return MoveRapid(state, end, given);
  return MoveFeed(state, end);
}

bool RunMotion(ImportState& state, const BlockWords& w, int column) {
  if (state.motion == kNoMotion) {
    return Fail(state, column,
                "axis words without a motion mode: give G0, G1, G2, G3 or a drilling cycle");
  }
  state.moved = true;
  if (IsCycleMotion(state.motion)) return DrillHoles(state, w);
  const char* move = state.motion == 10                ? "a feed move"
                     : IsSplineMotion(state.motion) ? "a spline"
                                                    : "an arc";
  if (state.motion != 0 && !state.startReady && !RequireKnownStart(state, column, move)) {
    return false;
  }
  double end[3];
  bool given[3];
  if (!TargetPoint(state, w, end, given)) return false;
  if (state.motion != 0 && SpindleOff(state)) [[unlikely]] {
    if (state.motion == 10) return MoveTravel(state, end, given);
    NoteDialect(state, kTravelMoves);
  }
  switch (state.motion) {
    case 0:
      return MoveRapid(state, end, given);
    case 10:
      return MoveFeed(state, end);
    case 50:
    case 51:
      return MoveSpline(state, end, w, column);
    case 52:
      return AddNurbsPoint(state, end, w, column);
    default:
      return MoveArc(state, end, w, state.motion == 20);
  }
}

constexpr unsigned kAxisLetters = LetterBit('X') | LetterBit('Y') | LetterBit('Z');
// Words a straight move may carry that change nothing in the path: feed, speed, line number.
constexpr unsigned kPlainMoveLetters =
    kAxisLetters | LetterBit('F') | LetterBit('S') | LetterBit('N');

constexpr unsigned kArcCentreLetters =
    LetterBit('I') | LetterBit('J') | LetterBit('K') | LetterBit('R');

// The block of most lines: a rapid, a feed move or an arc by its words, with at most its own
// G0, G1, G2 or G3 and words that do not change the path. No code or word of it needs a check
// of its own.
bool IsPlainMove(const ImportState& state, const BlockWords& w) {
  if (w.mCount != 0 || w.gCount > 1 || !w.comment.empty()) return false;
  const int motion = w.gCount == 1 ? w.g[0].code : state.motion;
  if (motion == 0 || motion == 10) {
    return (w.present & ~kPlainMoveLetters) == 0 && (w.present & kAxisLetters) != 0;
  }
  constexpr unsigned kArcLetters = kPlainMoveLetters | kArcCentreLetters;
  return IsArcMotion(motion) && (w.present & ~kArcLetters) == 0 &&
         (w.present & (kAxisLetters | kArcCentreLetters)) != 0;
}

int FirstAxisColumn(const BlockWords& w) {
  return Has(w, 'X') ? Column(w, 'X') : Has(w, 'Y') ? Column(w, 'Y') : Column(w, 'Z');
}

bool SetMotion(ImportState& state, const BlockWords& w, const BlockCode& code);

// What ExecuteBlock does for a plain move or arc, without the steps that do nothing for it.
bool RunPlainMove(ImportState& state, const BlockWords& w) {
  if (w.gCount == 1) {
    if (state.nurbs.open) [[unlikely]] return SetMotion(state, w, w.g[0]);
    state.motion = w.g[0].code;
    state.cycle.active = false;
  }
  state.programStarted = true;
  state.moved = true;
  if (IsArcMotion(state.motion)) {
    if (w.present & LetterBit('S')) [[unlikely]] state.speedZero = Value(w, 'S') == 0;
    int column = 1;
    for (char c : {'X', 'Y', 'Z', 'I', 'J', 'K', 'R'}) {
      if (Has(w, c)) {
        column = Column(w, c);
        break;
      }
    }
    return RunMotion(state, w, column);
  }
  if (!state.startReady && state.motion != 0 &&
      !RequireKnownStart(state, FirstAxisColumn(w), "a feed move")) {
    return false;
  }
  double end[3];
  bool given[3];
  if (!TargetPoint(state, w, end, given)) return false;
  if (w.present & LetterBit('S')) [[unlikely]] state.speedZero = Value(w, 'S') == 0;
  if (state.motion == 0) return MoveRapid(state, end, given);
  if (SpindleOff(state)) [[unlikely]] return MoveTravel(state, end, given);
  return MoveFeed(state, end);
}

// Sets the motion mode of a motion code; entering a drilling cycle fixes its initial level.
bool SetMotion(ImportState& state, const BlockWords& w, const BlockCode& code) {
  if (state.nurbs.open && code.code != 52 && code.code != 53) [[unlikely]] {
    return Fail(state, code.column,
                "a NURBS block (G5.2) must end with G5.3 before another motion");
  }
  if (code.code == 52 || code.code == 53) [[unlikely]] {
    state.cycle.active = false;
    state.motion = code.code == 52 ? 52 : kNoMotion;
    return code.code == 52 ? OpenNurbs(state, w, code.column) : CloseNurbs(state, code.column);
  }
  if (code.code == 800) {
    if (Has(w, 'X') || Has(w, 'Y') || Has(w, 'Z')) {
      return Fail(state, code.column, "G80 cancels the cycle and cannot move the axes");
    }
    state.motion = kNoMotion;
    state.cycle.active = false;
    return true;
  }
  if (IsCycleMotion(code.code)) {
    if (!state.cycle.active) {
      if (!state.startReady && !RequireKnownStart(state, code.column, "a drilling cycle")) {
        return false;
      }
      state.cycle = {};
      state.cycle.initialLevel = state.pos[state.plane == 180 ? 1 : state.plane == 190 ? 0 : 2];
      state.cycle.active = true;
    }
  } else {
    state.cycle.active = false;
  }
  state.motion = code.code;
  return true;
}


// G28, G30 and G53 move to places of the machine that the program does not give (its reference
// positions, machine coordinates): no record can hold them. The moves are left out and the axes
// they move become unknown, so that the program must give them again (by a rapid) before it cuts.
// When the user gives where the machine's zero lies (--machine-origin), a G53 move is a move
// like any other, to the point the axis words give in machine coordinates.
bool MoveInMachineCoordinates(ImportState& state, const BlockWords& w, const BlockCode& code) {
  if (state.incremental) {
    return Fail(state, code.column, "G53 takes machine coordinates, never increments (G91)");
  }
  if (state.motion != 0 && state.motion != 10) {
    return Fail(state, code.column, "G53 moves only with G0 or G1");
  }
  const bool rotated = state.offsets.sine != 0 || state.offsets.cosine != 1;
  if (rotated && state.known[0] != state.known[1]) {
    return Fail(state, code.column,
                "G53 in a rotated coordinate system needs the position of both X and Y");
  }
  if (state.motion == 10 && !state.startReady &&
      !RequireKnownStart(state, FirstAxisColumn(w), "a feed move")) {
    return false;
  }
  double machine[3], end[3];
  ToMachine(state.offsets, state.pos, machine);
  bool given[3];
  for (int i = 0; i < 3; ++i) {
    given[i] = Has(w, "XYZ"[i]);
    if (given[i]) machine[i] = Value(w, "XYZ"[i]) * state.unitMm + state.options.machineOrigin[i];
  }
  FromMachine(state.offsets, machine, end);
  if (rotated && (given[0] || given[1])) given[0] = given[1] = true;
  state.moved = true;
  return state.motion == 0 ? MoveRapid(state, end, given) : MoveFeed(state, end);
}

// G28.1 and G30.1 store where the tool stands as the reference position of G28 or G30.
bool StoreReference(ImportState& state, const BlockWords& w, const BlockCode& code) {
  if ((w.present & kAxisLetters) != 0) {
    return Fail(state, FirstAxisColumn(w), "G28.1 and G30.1 take no axis words");
  }
  if (!state.known[0] || !state.known[1] || !state.known[2]) {
    return Fail(state, code.column,
                "G28.1 and G30.1 store the position, which the program has not given yet");
  }
  ReferencePlace& place = state.references[code.code == 301 ? 1 : 0];
  ToMachine(state.offsets, state.pos, place.machine);
  place.stored = true;
  return true;
}

// With --machine-origin, or once G28.1 or G30.1 stored its reference position, G28 and G30 go
// as the reference takes them: at rapid to the point the axis words give, then the axes named
// (all, when none is) to the reference position, the stored one or else the machine's zero.
bool MoveToReference(ImportState& state, const BlockWords& w, const BlockCode& code) {
  const bool named = (w.present & kAxisLetters) != 0;
  const bool rotated = state.offsets.sine != 0 || state.offsets.cosine != 1;
  if (rotated && state.known[0] != state.known[1]) {
    return Fail(state, code.column,
                "G28 and G30 in a rotated coordinate system need the position of both X and Y");
  }
  double end[3];
  bool given[3];
  if (!TargetPoint(state, w, end, given) || !MoveRapid(state, end, given)) return false;
  double machine[3];
  ToMachine(state.offsets, state.pos, machine);
  bool homed[3];
  for (int i = 0; i < 3; ++i) {
    homed[i] = !named || Has(w, "XYZ"[i]);
    const ReferencePlace& place = state.references[code.code == 300 ? 1 : 0];
    if (homed[i]) machine[i] = place.stored ? place.machine[i] : state.options.machineOrigin[i];
  }
  FromMachine(state.offsets, machine, end);
  for (int i = 0; i < 3; ++i) given[i] = homed[i] || (rotated && i < 2 && (homed[0] || homed[1]));
  state.moved = true;
  return MoveRapid(state, end, given);
}

bool MoveToMachinePlace(ImportState& state, const BlockWords& w, const BlockCode& code) {
  char text[16];
  GCodeText(code.code, text, sizeof text);
  const bool named = Has(w, 'X') || Has(w, 'Y') || Has(w, 'Z');
  if (code.code == 530 && !named) return true;  // "G53 G90 G40": machine coordinates, no move
  if (code.code == 281 || code.code == 301) return StoreReference(state, w, code);
  for (char c : {'I', 'J', 'K', 'R', 'Q', 'L'}) {
    if (Has(w, c)) {
      return SetError(&state.error, Column(w, c), "the word %c cannot be imported with %s", c,
                      text);
    }
  }
  if (code.code == 530 && state.options.machineOriginGiven) {
    return MoveInMachineCoordinates(state, w, code);
  }
  const bool stored = state.references[code.code == 300 ? 1 : 0].stored;
  if (code.code != 530 && (state.options.machineOriginGiven || stored)) {
    return MoveToReference(state, w, code);
  }
  if (code.code == 530 && state.motion != 0) {
    return SetError(&state.error, code.column,
                    "G53 with a feed move cannot be imported: it would cut towards a place the "
                    "program does not give (--machine-origin X,Y,Z says where the machine's zero "
                    "lies)");
  }
  for (int i = 0; i < 3; ++i) {
    if (Has(w, "XYZ"[i]) || !named) state.known[i] = false;
  }
  state.startReady = false;
  ++state.counts.machinePlaceMoves;
  state.moved = true;
  return true;
}

// "G4 P0.5 G0 X20 Y20": the dwell (its time in P), then the move of the block's own motion code.
bool DwellThenMove(const BlockWords& w, const CodesByGroup& byGroup) {
  const BlockCode* motion = byGroup[kMotionGroup];
  return Has(w, 'P') && motion != nullptr && motion->code <= 30;
}

// An M code without a row: skipped and counted when the block does not move (M62 P1, M300 S30),
// since what it switches cannot be told; refused with --strict or beside axis words.
bool SkipUnknownMCode(ImportState& state, const BlockCode& code, bool axisWords) {
  if (state.options.strict || axisWords) {
    return SetError(&state.error, code.column,
                    "M%d is not an M code the import can follow: what it does to the path "
                    "cannot be told%s",
                    code.code, axisWords ? "" : " (without --strict it is skipped)");
  }
  ImportCounts& c = state.counts;
  ++c.unknownMSkipped;
  constexpr int kKept = sizeof c.unknownMCodes / sizeof c.unknownMCodes[0];
  for (int i = 0; i < c.unknownMCodeCount; ++i) {
    if (c.unknownMCodes[i] == code.code) return true;
  }
  if (c.unknownMCodeCount < kKept) c.unknownMCodes[c.unknownMCodeCount++] = code.code;
  return true;
}

// While cutter compensation is on, the path is offset from the programmed one: what would change
// the system it is measured in, or leave the plane of the offset, must wait for G40.
bool CheckUnderCompensation(ImportState& state, const BlockWords& w, const CodesByGroup& byGroup,
                            bool toolChange, bool axisWords) {
  // "G40 G49 G80 G17 G90 G53" and "G40 T2 M6": the block ends the compensation first.
  if (const BlockCode* cutter = byGroup[kCutterGroup]; cutter != nullptr && cutter->code == 400) {
    return true;
  }
  static constexpr GGroup kWaitingGroups[] = {kPlaneGroup, kUnitsGroup, kWorkOffsetGroup,
                                              kOffsetGroup, kMachinePlaceGroup};
  for (GGroup group : kWaitingGroups) {
    const BlockCode* g = byGroup[group];
    if (g == nullptr) continue;
    if (group == kPlaneGroup && g->code == state.plane) continue;
    if (group == kUnitsGroup && (g->code == 200) == (state.unitMm != 1.0)) continue;
    char text[16];
    GCodeText(g->code, text, sizeof text);
    return SetError(&state.error, g->column, "%s cannot stand while cutter compensation is on "
                    "(G40 must end it first)", text);
  }
  const BlockCode* motion = byGroup[kMotionGroup];
  if ((motion != nullptr && IsCycleMotion(motion->code)) ||
      (motion == nullptr && IsCycleMotion(state.motion) && axisWords)) {
    return Fail(state, motion != nullptr ? motion->column : FirstAxisColumn(w),
                "drilling cycles cannot run while cutter compensation is on (G40 must end it "
                "first)");
  }
  if (toolChange || (Has(w, 'T') && !state.usesToolChange)) {
    return Fail(state, Has(w, 'T') ? Column(w, 'T') : w.m[0].column,
                "the tool cannot change while cutter compensation is on (G40 must end it first)");
  }
  return true;
}

// The words beside an M code the import skips (M66 P2 L0, M204 P500 R1000) are that code's: they
// move nothing, even while an arc or a cycle is the motion mode.
bool SkipMCodeWords(ImportState& state, const BlockWords& w, bool programEnd) {
  constexpr unsigned kOwnWords = LetterBit('N') | LetterBit('F') | LetterBit('S') | LetterBit('T');
  if (w.present & ~kOwnWords) NoteDialect(state, kMCodeWords);
  if (programEnd) state.ended = true;
  return true;
}

// The modal codes of the block in the order of a machine: plane, units, work offset, distances,
// retract mode, cutter compensation, then the motion mode.
bool ApplyModes(ImportState& state, const BlockWords& w, const CodesByGroup& byGroup) {
  if (const BlockCode* g = byGroup[kPlaneGroup]) state.plane = g->code;
  if (const BlockCode* g = byGroup[kUnitsGroup]) {
    state.unitMm = g->code == 200 ? kMillimetresPerInch : 1.0;
  }
  if (const BlockCode* g = byGroup[kWorkOffsetGroup]) {
    if (!SelectWorkSystem(state, *g)) return false;
  }
  if (const BlockCode* g = byGroup[kDistanceGroup]) state.incremental = g->code == 910;
  if (const BlockCode* g = byGroup[kCentreGroup]) state.centreAbsolute = g->code == 901;
  if (const BlockCode* g = byGroup[kReturnGroup]) state.retractToR = g->code == 990;
  if (const BlockCode* g = byGroup[kCutterGroup]) {
    if (!SetCompensation(state, w, *g)) return false;
  }
  if (const BlockCode* g = byGroup[kMotionGroup]) return SetMotion(state, w, *g);
  return true;
}

// Every other block, with all its checks; apart, so that a plain move does not pay for them.
[[gnu::noinline]] bool ExecuteFullBlock(ImportState& state, const BlockWords& w) {
  if (Has(w, 'O')) return ProgramNumber(state, w);
  if (!CheckLetters(state, w)) return false;
  CodesByGroup byGroup;
  if (w.gCount > 0 && !SortCodes(state, w, byGroup)) return false;
  const bool axisWords = (w.present & (kAxisLetters | kPolarWords)) != 0;
  bool programEnd = false, toolChange = false, skippedM = false;
  for (int i = 0; i < w.mCount; ++i) {
    const MCodeRow* row = FindMCode(w.m[i].code);
    if (row == nullptr) {
      if (!SkipUnknownMCode(state, w.m[i], axisWords)) return false;
      skippedM = true;
      continue;
    }
    if (w.m[i].code >= 3 && w.m[i].code <= 5) {
      state.spindleKnown = true;
      state.spindleRunning = w.m[i].code != 5;
    }
    if (row->action == kMRefused) return Fail(state, w.m[i].column, row->refusal);
    if (row->action == kMProgramEnd) programEnd = true;
    if (row->action == kMToolChange) toolChange = true;
  }
  if (w.present || w.gCount || w.mCount) state.programStarted = true;
  if (state.comp.side != kCompensationOff &&
      !CheckUnderCompensation(state, w, byGroup, toolChange, axisWords)) {
    return false;
  }

  // In the order of a machine: comment, tool, dwell, plane, units, distances, retract, motion.
  if (!w.comment.empty()) {
    NoteComment(state, w, (w.present & ~kLineNumberLetter) == 0 && !w.gCount && !w.mCount);
  }
  if (Has(w, 'T') && !SelectTool(state, w)) return false;
  // A program that changes tools by M6 selects the next tool with a T word alone (often well
  // before the change); in a program without M6 the T word itself changes the tool.
  state.usesToolChange = state.usesToolChange || toolChange;
  if (toolChange || (Has(w, 'T') && !state.usesToolChange)) ChangeTool(state, w);
  if (byGroup[kDwellGroup] && axisWords && !DwellThenMove(w, byGroup)) {
    return Fail(state, byGroup[kDwellGroup]->column,
                "G4 with axis words: some machines read X as the dwell time");
  }
  if (!ApplyModes(state, w, byGroup)) return false;
  if ((w.present & kPolarWords) && (byGroup[kMachinePlaceGroup] || byGroup[kOffsetGroup])) {
    return Fail(state, Column(w, Has(w, kPolarRadius) ? kPolarRadius : kPolarAngle),
                "polar coordinates (@, ^) can only give the end of a move or a hole");
  }
  if (const BlockCode* g = byGroup[kMachinePlaceGroup]) {
    if (!MoveToMachinePlace(state, w, *g)) return false;
    if (programEnd) state.ended = true;
    return true;
  }
  // The axis words of G10, G52, G92 and G43.1 are offsets, not a move.
  const BlockCode* offset = byGroup[kOffsetGroup];
  const BlockCode* length = byGroup[kLengthGroup];
  if (offset != nullptr || (length != nullptr && length->code == 431)) {
    if (offset != nullptr && !SetOffsets(state, w, *offset)) return false;
    if (programEnd) state.ended = true;
    return true;
  }
  if (Has(w, 'S')) state.speedZero = Value(w, 'S') == 0;
  if (skippedM && !axisWords && !byGroup[kMotionGroup]) return SkipMCodeWords(state, w, programEnd);
  if (!CheckMotionWords(state, w)) return false;

  const bool arcWords =
      (IsArcMotion(state.motion) || IsSplineMotion(state.motion)) &&
      (Has(w, 'I') || Has(w, 'J') || Has(w, 'K') || Has(w, 'R'));
  const bool cycleWords = IsCycleMotion(state.motion) && Has(w, 'R');
  if (axisWords || arcWords || cycleWords) {
    int column = 1;
    for (char c : {'X', 'Y', 'Z', kPolarRadius, kPolarAngle, 'I', 'J', 'K', 'R'}) {
      if (Has(w, c)) {
        column = Column(w, c);
        break;
      }
    }
    if (!RunMotion(state, w, column)) return false;
  }
  if (programEnd) state.ended = true;
  return true;
}

}  // namespace

void CopyName(char (&name)[kToolpathNameSize], std::string_view comment) {
  size_t n = comment.size();
  if (n >= sizeof name) {
    n = sizeof name - 1;
    // Never cut a UTF-8 character in two: back up to the byte that starts one.
    while (n > 0 && (static_cast<unsigned char>(comment[n]) & 0xC0) == 0x80) --n;
  }
  // The name is printed into program headers: bytes that could end a block or a comment there
  // (a tab, "(" or ";" of a ";" comment) are replaced as the module replaces them.
  for (size_t i = 0; i < n; ++i) name[i] = NameByte(comment[i]);
  name[n] = '\0';
}

bool ExecuteBlock(ImportState& state, const BlockWords& w) {
  return IsPlainMove(state, w) ? RunPlainMove(state, w) : ExecuteFullBlock(state, w);
}

}  // namespace usipost::gcode
