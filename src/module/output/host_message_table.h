// Every message the module sends the host: one row per host number, with the kinds of its
// arguments in the order the host's printf format takes them and what the message means, and one
// unnumbered row per text of the module's own, which carries its format and level. The typed
// senders of host_message_senders.h are checked against these rows when they compile.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>
#include <type_traits>

namespace usipost {

// The rows of the module's own texts are named from here up: no host number is this large.
inline constexpr int kModuleTextBase = 1000;

// The host's message numbers, then the module's own texts, named for what they report.
enum HostMessageNumber : int {
  kToolpathMissing = 0,
  kToolpathNotOpened = 1,
  kToolpathOutsideMachine = 2,
  kToolpathError = 3,
  kCylinderSectionsTooClose = 4,
  kToolNumberOutOfRange = 5,
  kCorrectorOutOfRange = 6,
  kToolNotSaved = 7,
  kWriteFailure = 8,
  kNoUsableToolCopy = 10,
  kAxisFrameUndefined = 20,
  kArcThroughAxisFrame = 21,
  kArcOntoCylinder = 22,
  kCylinderDiameterTooSmall = 23,
  kFramePointsOffAngleZero = 25,
  kFramePointsApartAlongAxis = 26,
  kUnknownTool = 40,
  kFinalDepthAboveStart = 53,
  kStartDepthAboveClearance = 54,
  kZgNegative = 55,
  kClearanceAboveStartPosition = 56,
  kClearanceAboveRetract = 57,
  kClearanceAboveToolChange = 58,
  // The module's own texts, without a host number.
  kRecordSkipped = kModuleTextBase,
  kArcSweepTooLarge,
  kDepthPassesEndless,
  kRecordNotFinite,
  kBlockTooLong,
  kWordNotFinite,
  kProfileTooLarge,
  kProfileValueRefused,
  kProfileFormatRefused,
  kProfileItemFormatRefused,
  kUnitFactorRefused,
};

// False for the module's own texts, which have no host number.
constexpr bool IsHostNumbered(int number) { return number < kModuleTextBase; }

struct HostMessage {
  HostMessageNumber number;  // what TenoGetFormatMessage is asked for
  const char* kinds;         // one printf conversion per argument: d int, s text, c letter, f real
  const char* arguments;     // the arguments' names, comma-separated, in the same order
  const char* meaning;       // what the message reports, and what follows it
  const char* text = nullptr;  // the module's own printf format; nullptr: the host's format
  int level = 1;               // 0: shown only when the profile sets WithMessage
};

inline constexpr HostMessage kHostMessages[] = {
    {kToolpathMissing, "dd", "toolpath index, layer index",
     "The host gives no toolpath for an index of the layer; the export stops."},
    {kToolpathNotOpened, "s", "toolpath name", "A toolpath cannot be opened; the export stops."},
    {kToolpathOutsideMachine, "ss", "toolpath name, directions",
     "The toolpath's box leaves the machine travel DimMachine on the sides named (X-, Z+, ...)."},
    {kToolpathError, "ss", "toolpath name, reason",
     "A toolpath cannot be cut: it cannot be rewound for a depth pass (\"Can't rewind\"), the "
     "cylinder's cone turns over within its box (\"Conical inversion\"), or a machine record "
     "would carry a value that is no finite float (\"X = 1e+303 out of range in record 20\"); "
     "nothing of that record is written and the export stops."},
    {kCylinderSectionsTooClose, "cfcff", "axis, first section, axis, second section, least gap",
     "The two cylinder sections lie too close along the cylinder axis to define a slope."},
    {kToolNumberOutOfRange, "ssddddd", "toolpath name, tool name, T, Tmin, Tmax, Tmin, Tmax",
     "The tool number of the chosen copy lies outside Tmin to Tmax."},
    {kCorrectorOutOfRange, "ssddd", "toolpath name, tool name, D, Dmin, Dmax",
     "The corrector number of the chosen copy lies outside Dmin to Dmax."},
    {kToolNotSaved, "ss", "toolpath name, tool name",
     "The tool record, with the length cut booked, could not be stored in the tool database."},
    {kWriteFailure, "sdd", "text, program number, blocks in the file",
     "The output file refused a block or record; the export stops."},
    {kNoUsableToolCopy, "ss", "toolpath name, tool name",
     "Under tool life control, every copy of the tool is unset or has cut its life."},
    {kAxisFrameUndefined, "", "", "The three axis frame points do not define a frame."},
    {kArcThroughAxisFrame, "s", "toolpath name",
     "An arc cannot be mapped through the axis frame; the depth pass stops."},
    {kArcOntoCylinder, "s", "toolpath name",
     "An arc cannot be mapped onto the cylinder; the depth pass stops."},
    {kCylinderDiameterTooSmall, "sff", "toolpath name, diameter, least diameter",
     "A point comes closer to the cylinder axis than CylDirDmin allows."},
    {kFramePointsOffAngleZero, "c", "angle axis",
     "Under the direct cylindrical mapping the axis frame points must lie where the angle is zero."},
    {kFramePointsApartAlongAxis, "c", "cylinder axis",
     "Under the direct cylindrical mapping the first and third axis frame points must coincide "
     "along the cylinder axis."},
    {kUnknownTool, "ss", "toolpath name, tool name", "The toolpath's tool is not in the tool database."},
    {kFinalDepthAboveStart, "", "", "The final depth ZF lies above the start depth ZD."},
    {kStartDepthAboveClearance, "", "", "The start depth ZD lies above the clearance level ZP."},
    {kZgNegative, "", "", "The Z level ZG is negative."},
    {kClearanceAboveStartPosition, "", "",
     "The clearance level ZP lies above the start position."},
    {kClearanceAboveRetract, "", "", "The clearance level ZP lies above the retract position."},
    {kClearanceAboveToolChange, "", "",
     "The clearance level ZP lies above the tool-change position."},

    {kRecordSkipped, "d", "record type",
     "A path record of a type the depth passes do not cut (16, 48, 254, 255, or -1 for an "
     "unknown type byte) is skipped.",
     "Data %d is skiped", 0},
    {kArcSweepTooLarge, "ff", "sweep in degrees, largest sweep in degrees",
     "An arc sweeps more than 4.7 radians, or its sweep is no number: it becomes one straight "
     "feed move.",
     " Alpha  [%f\xB0] > [%f\xB0] ", 0},
    {kDepthPassesEndless, "sfff", "toolpath name, step, start depth, final depth",
     "The depth passes of a toolpath would never reach the final depth ZF (no usable step, or "
     "too many passes); the export stops.",
     "Toolpath %s: depth passes of step %g cannot go down from %g to the final depth %g"},
    {kRecordNotFinite, "sd", "toolpath name, record number",
     "A path record has a coordinate that is not a finite number; the export stops.",
     "Toolpath %s: path record %d has a coordinate that is not a finite number; export stopped"},
    {kBlockTooLong, "ddd", "longest block, program number, block in the file",
     "A block does not fit the block buffer; it is not written and the export stops.",
     "Block too long: more than %d characters in program %d, block %d of the file not written"},
    {kWordNotFinite, "fdd", "value, program number, block in the file",
     "A word of a block would carry a value that is not a finite number; the block is not "
     "written and the export stops.",
     "A word of the block would carry the value %g, which is no number a machine takes: "
     "program %d, block %d of the file not written"},
    {kProfileTooLarge, "s", "profile path",
     "The profile is too large to be read into memory; the export stops.",
     "The profile %s is too large to be read"},
    {kProfileValueRefused, "sssfs", "key, item, section, value, what the key takes",
     "A number of the profile lies outside what its key takes (the item named for a list, as "
     "\", item 2,\"); the export stops.",
     "Profile key %s%s in section [%s]: the value %.9g cannot be used; it must be %s"},
    {kProfileFormatRefused, "ss", "key, format",
     "A format key's printf format cannot print its word safely; the export stops.",
     "Profile key %s: the format \"%s\" cannot be used"},
    {kProfileItemFormatRefused, "sds", "key, item, format",
     "The same, for one item of a list of formats.",
     "Profile key %s, item %d: the format \"%s\" cannot be used"},
    {kUnitFactorRefused, "scf", "key, axis, factor",
     "A unit factor (XyzVTM, XyzMTI) of an axis is zero or not a finite number; the export "
     "stops.",
     "Profile key %s: the factor of axis %c is %g; export stopped"},
};

// The index of a number's row; -1 for a number the module never sends. By index, so that it
// stays a constant expression under the sanitizers' pointer checks.
constexpr int HostMessageIndex(int number) {
  for (std::size_t i = 0; i < std::size(kHostMessages); ++i) {
    if (kHostMessages[i].number == number) return static_cast<int>(i);
  }
  return -1;
}

// The row of a number; nullptr for a number the module never sends.
inline const HostMessage* FindHostMessage(int number) {
  const int i = HostMessageIndex(number);
  return i < 0 ? nullptr : &kHostMessages[i];
}

// The argument kind of a sender's parameter type, as its printf conversion.
template <typename T>
constexpr char ArgumentKind() {
  if constexpr (std::is_same_v<T, int>) return 'd';
  else if constexpr (std::is_same_v<T, double>) return 'f';
  else if constexpr (std::is_same_v<T, char>) return 'c';
  else if constexpr (std::is_same_v<T, const char*>) return 's';
  else static_assert(sizeof(T) == 0, "no host message argument has this type");
}

// True when message `number` takes exactly arguments of the types Args, in that order.
template <typename... Args>
constexpr bool TakesArguments(int number) {
  constexpr char kinds[] = {ArgumentKind<Args>()..., '\0'};
  const int i = HostMessageIndex(number);
  return i >= 0 && std::string_view(kHostMessages[i].kinds) == kinds;
}

}  // namespace usipost
