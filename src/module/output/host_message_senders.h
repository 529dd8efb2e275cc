// One typed sender per row of host_message_table.h: each names what it reports, takes the
// message's arguments as C++ types and reports it, a host message at level 1 with the host's
// format, a text of the module's own at its row's level with its row's format.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

// Why a toolpath cannot be cut (host message kToolpathError).
enum class ToolpathFault {
  kCannotRewind,       // the host cannot rewind the toolpath for the next depth pass
  kConicalInversion,   // the cylinder's cone has no radius left within the toolpath's box
};

void ReportToolpathMissing(ExportContext& ctx, int toolpathIndex, int layerIndex);
void ReportToolpathNotOpened(ExportContext& ctx, const char* toolpath);
// `directions` as "X- X+ Y- Y+ Z- Z+ " with the sides kept inside blanked.
void ReportToolpathOutsideMachine(ExportContext& ctx, const char* toolpath, const char* directions);
void ReportToolpathError(ExportContext& ctx, const char* toolpath, ToolpathFault fault);
// A machine record of code `code` would carry `value` (as computed, before the narrowing to a
// float) on `axis` (0 X, 1 Y, 2 Z), which is no finite float (host message kToolpathError).
void ReportRecordOutOfRange(ExportContext& ctx, const char* toolpath, int axis, double value,
                            int code);
// Sections along cylinder axis `axis` (0 X, 1 Y, 2 Z) and the least gap, in the message's units.
void ReportCylinderSectionsTooClose(ExportContext& ctx, int axis, double section1, double section2,
                                    double leastGap);
void ReportToolNumberOutOfRange(ExportContext& ctx, const char* toolpath, const char* tool,
                                int toolNumber, int tmin, int tmax);
void ReportCorrectorOutOfRange(ExportContext& ctx, const char* toolpath, const char* tool,
                               int corrector, int dmin, int dmax);
void ReportToolNotSaved(ExportContext& ctx, const char* toolpath, const char* tool);
// The text that failed, with the current programNumber and blocksInFile.
void ReportWriteFailure(ExportContext& ctx, const char* text);
void ReportNoUsableToolCopy(ExportContext& ctx, const char* toolpath, const char* tool);
void ReportAxisFrameUndefined(ExportContext& ctx);
void ReportArcThroughAxisFrame(ExportContext& ctx, const char* toolpath);
void ReportArcOntoCylinder(ExportContext& ctx, const char* toolpath);
void ReportCylinderDiameterTooSmall(ExportContext& ctx, const char* toolpath, double diameter,
                                    double leastDiameter);
// `axis` 0 X, 1 Y, 2 Z: printed as its letter.
void ReportFramePointsOffAngleZero(ExportContext& ctx, int angleAxis);
void ReportFramePointsApartAlongAxis(ExportContext& ctx, int cylinderAxis);
void ReportUnknownTool(ExportContext& ctx, const char* toolpath, const char* tool);
void ReportFinalDepthAboveStart(ExportContext& ctx);
void ReportStartDepthAboveClearance(ExportContext& ctx);
void ReportZgNegative(ExportContext& ctx);
void ReportClearanceAboveStartPosition(ExportContext& ctx);
void ReportClearanceAboveRetract(ExportContext& ctx);
void ReportClearanceAboveToolChange(ExportContext& ctx);

// The module's own texts.
void ReportRecordSkipped(ExportContext& ctx, int type);
void ReportArcSweepTooLarge(ExportContext& ctx, double sweepDegrees, double largestDegrees);
// Depth passes of `step` that cannot come down from `from` (ZD) to `to` (ZF).
void ReportDepthPassesEndless(ExportContext& ctx, const char* toolpath, double step, double from,
                              double to);
// `record`: the number of the path record among those read of the pass.
void ReportRecordNotFinite(ExportContext& ctx, const char* toolpath, int record);
// `longest`: the most characters a block may have; `block`: its number in the file, from 1.
void ReportBlockTooLong(ExportContext& ctx, int longest, int program, int block);
void ReportWordNotFinite(ExportContext& ctx, double value, int program, int block);
void ReportProfileTooLarge(ExportContext& ctx, const char* profilePath);
// `item`: "" or ", item N," for a list; `takes`: what the key takes.
void ReportProfileValueRefused(ExportContext& ctx, const char* key, const char* item,
                               const char* section, double value, const char* takes);
// `item` 1 and up for an item of a list of formats, 0 for a key of one format.
void ReportProfileFormatRefused(ExportContext& ctx, const char* key, int item, const char* format);
// `axis` 0 X, 1 Y, 2 Z: printed as its letter.
void ReportUnitFactorRefused(ExportContext& ctx, const char* key, int axis, double factor);

}  // namespace usipost
