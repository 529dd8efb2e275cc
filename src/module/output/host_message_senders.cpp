// The typed senders: each hands its arguments to ReportHostMessage (or, for a text of the
// module's own, ReportModuleText) in the order of its row of the message table, and fails to
// compile when its argument types differ from the row's kinds.
#include "module/output/host_message_senders.h"

#include <cstdio>

#include "module/output/host_message_table.h"
#include "module/output/messages.h"

namespace usipost {
namespace {

// Number is given explicitly and Args is deduced from the call. The arguments are taken by value,
// so arrays decay to pointers and the types compared with the row are plain ones such as int,
// double, char and const char*.
template <HostMessageNumber Number, typename... Args>
void Send(ExportContext& ctx, Args... args) {
  // Number and the argument types are both known at compile time, so an int where the row wants a
  // double stops the build. Two neighbouring arguments of the same type, such as toolpath and
  // tool, can be exchanged without tripping this, so their order must be checked by hand against
  // the row.
  static_assert(TakesArguments<Args...>(Number), "arguments differ from the message table's row");
  // Decided per instantiation: the branch not taken is discarded and costs nothing at run time.
  if constexpr (IsHostNumbered(Number)) {
    ReportHostMessage(ctx, Number, args...);
  } else {
    ReportModuleText(ctx, Number, args...);
  }
}

// Relies on X, Y and Z being consecutive characters: 0 gives X, 1 gives Y, 2 gives Z. The index is
// not checked, so callers must keep it within 0 to 2.
char AxisLetter(int axis) { return static_cast<char>('X' + axis); }

// Any value other than kCannotRewind yields the conical text, so a new ToolpathFault needs its own
// case here. Both texts are literals and outlive the call.
const char* FaultText(ToolpathFault fault) {
  return fault == ToolpathFault::kCannotRewind ? "Can't rewind" : "Conical inversion";
}

}  // namespace

void ReportToolpathMissing(ExportContext& ctx, int toolpathIndex, int layerIndex) {
  Send<kToolpathMissing>(ctx, toolpathIndex, layerIndex);
}

void ReportToolpathNotOpened(ExportContext& ctx, const char* toolpath) {
  Send<kToolpathNotOpened>(ctx, toolpath);
}

void ReportToolpathOutsideMachine(ExportContext& ctx, const char* toolpath, const char* directions) {
  Send<kToolpathOutsideMachine>(ctx, toolpath, directions);
}

void ReportToolpathError(ExportContext& ctx, const char* toolpath, ToolpathFault fault) {
  // Shares its message number with ReportRecordOutOfRange; the second string carries the reason in
  // both.
  Send<kToolpathError>(ctx, toolpath, FaultText(fault));
}

// The reason names the axis, the value and the record: "X = 1e+303 out of range in record 20".
void ReportRecordOutOfRange(ExportContext& ctx, const char* toolpath, int axis, double value,
                            int code) {
  // The longest text is well under the buffer: 1 letter, 3 for the equals sign, up to 16 for the
  // value, 24 of fixed words and 11 for the code make 55 characters plus the terminator.
  char reason[96];
  std::snprintf(reason, sizeof reason, "%c = %.9g out of range in record %d", AxisLetter(axis),
                value, code);
  // Without the cast Args would be deduced as char* rather than const char*. The text lives on
  // this stack frame, so the pointer is good only until this function returns.
  Send<kToolpathError>(ctx, toolpath, static_cast<const char*>(reason));
}

void ReportCylinderSectionsTooClose(ExportContext& ctx, int axis, double section1, double section2,
                                    double leastGap) {
  // The letter goes in twice because each section value is preceded by its own axis letter.
  Send<kCylinderSectionsTooClose>(ctx, AxisLetter(axis), section1, AxisLetter(axis), section2,
                                  leastGap);
}

// The range is given twice: as numbers and as the tool words Tmin to Tmax.
void ReportToolNumberOutOfRange(ExportContext& ctx, const char* toolpath, const char* tool,
                                int toolNumber, int tmin, int tmax) {
  Send<kToolNumberOutOfRange>(ctx, toolpath, tool, toolNumber, tmin, tmax, tmin, tmax);
}

void ReportCorrectorOutOfRange(ExportContext& ctx, const char* toolpath, const char* tool,
                               int corrector, int dmin, int dmax) {
  Send<kCorrectorOutOfRange>(ctx, toolpath, tool, corrector, dmin, dmax);
}

void ReportToolNotSaved(ExportContext& ctx, const char* toolpath, const char* tool) {
  Send<kToolNotSaved>(ctx, toolpath, tool);
}

void ReportWriteFailure(ExportContext& ctx, const char* text) {
  // The counters are read at the moment of the call, so a caller must report before it advances
  // either of them.
  Send<kWriteFailure>(ctx, text, ctx.counters.programNumber, ctx.counters.blocksInFile);
}

void ReportNoUsableToolCopy(ExportContext& ctx, const char* toolpath, const char* tool) {
  Send<kNoUsableToolCopy>(ctx, toolpath, tool);
}

void ReportAxisFrameUndefined(ExportContext& ctx) { Send<kAxisFrameUndefined>(ctx); }

void ReportArcThroughAxisFrame(ExportContext& ctx, const char* toolpath) {
  Send<kArcThroughAxisFrame>(ctx, toolpath);
}

void ReportArcOntoCylinder(ExportContext& ctx, const char* toolpath) {
  Send<kArcOntoCylinder>(ctx, toolpath);
}

void ReportCylinderDiameterTooSmall(ExportContext& ctx, const char* toolpath, double diameter,
                                    double leastDiameter) {
  // No unit conversion happens here. MapCylinderDirect passes the radius times 2000 and the limit
  // times 1000, so a radius of 0.005 arrives as a diameter of 10.
  Send<kCylinderDiameterTooSmall>(ctx, toolpath, diameter, leastDiameter);
}

void ReportFramePointsOffAngleZero(ExportContext& ctx, int angleAxis) {
  Send<kFramePointsOffAngleZero>(ctx, AxisLetter(angleAxis));
}

void ReportFramePointsApartAlongAxis(ExportContext& ctx, int cylinderAxis) {
  Send<kFramePointsApartAlongAxis>(ctx, AxisLetter(cylinderAxis));
}

void ReportUnknownTool(ExportContext& ctx, const char* toolpath, const char* tool) {
  Send<kUnknownTool>(ctx, toolpath, tool);
}

void ReportFinalDepthAboveStart(ExportContext& ctx) { Send<kFinalDepthAboveStart>(ctx); }
void ReportStartDepthAboveClearance(ExportContext& ctx) { Send<kStartDepthAboveClearance>(ctx); }
void ReportZgNegative(ExportContext& ctx) { Send<kZgNegative>(ctx); }
void ReportClearanceAboveStartPosition(ExportContext& ctx) { Send<kClearanceAboveStartPosition>(ctx); }
void ReportClearanceAboveRetract(ExportContext& ctx) { Send<kClearanceAboveRetract>(ctx); }
void ReportClearanceAboveToolChange(ExportContext& ctx) { Send<kClearanceAboveToolChange>(ctx); }

void ReportRecordSkipped(ExportContext& ctx, int type) { Send<kRecordSkipped>(ctx, type); }

void ReportArcSweepTooLarge(ExportContext& ctx, double sweepDegrees, double largestDegrees) {
  Send<kArcSweepTooLarge>(ctx, sweepDegrees, largestDegrees);
}

void ReportDepthPassesEndless(ExportContext& ctx, const char* toolpath, double step, double from,
                              double to) {
  Send<kDepthPassesEndless>(ctx, toolpath, step, from, to);
}

void ReportRecordNotFinite(ExportContext& ctx, const char* toolpath, int record) {
  // ReportNonFiniteRecord passes recordsRead before resetting it to 0; since the count is raised
  // before the record is checked, the first record is number 1.
  Send<kRecordNotFinite>(ctx, toolpath, record);
}

void ReportBlockTooLong(ExportContext& ctx, int longest, int program, int block) {
  Send<kBlockTooLong>(ctx, longest, program, block);
}

void ReportWordNotFinite(ExportContext& ctx, double value, int program, int block) {
  Send<kWordNotFinite>(ctx, value, program, block);
}

void ReportProfileTooLarge(ExportContext& ctx, const char* profilePath) {
  Send<kProfileTooLarge>(ctx, profilePath);
}

void ReportProfileValueRefused(ExportContext& ctx, const char* key, const char* item,
                               const char* section, double value, const char* takes) {
  // Key, item and section are all strings, so the type check cannot tell them apart.
  Send<kProfileValueRefused>(ctx, key, item, section, value, takes);
}

void ReportProfileFormatRefused(ExportContext& ctx, const char* key, int item, const char* format) {
  // The row is a template argument and cannot depend on item at run time, hence two calls with
  // different argument lists: item 3 sends key, 3 and format, while item 0 sends key and format.
  if (item > 0) {
    Send<kProfileItemFormatRefused>(ctx, key, item, format);
  } else {
    Send<kProfileFormatRefused>(ctx, key, format);
  }
}

void ReportUnitFactorRefused(ExportContext& ctx, const char* key, int axis, double factor) {
  Send<kUnitFactorRefused>(ctx, key, AxisLetter(axis), factor);
}

}  // namespace usipost
