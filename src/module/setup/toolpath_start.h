// The start of a toolpath: open it, pick its tool and copy, check it against the machine, and
// derive pass depth, spindle speed, feeds, dwell and the deepest Z.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

// Opens toolpath pcrIndex of `lay` and sets its tool and cutting data: 1, or 0 after the host
// message with nothing left open. When the host cannot give the toolpath's box, the previous
// toolpath's box stays (the job's box before any was known).
int StartToolpath(ExportContext& ctx, Lay* lay);
void CloseToolpath(ExportContext& ctx);  // safe at any time

// Picks the copy of toolRecord and counts the tool's occurrence: 1, or 0 after message 10.
int SelectToolCopy(ExportContext& ctx);

// The copy index (or -1), with the copy's T, D and used length.
int PickToolCopy(const TOutil& rec, bool lifeControl, int* toolNumber, int* correctorNumber,
                 double* used);

// Bits of the exceeded sides of DimMachine: 0 X-, 1 X+, 2 Y-, 3 Y+, 4 Z-, 5 Z+.
int CheckMachineLimits(const ExportContext& ctx, double minX, double maxX, double minY,
                       double maxY, double minZ, double maxZ);

// 1 when the cylinder's cone has no radius left between low and high along its axis.
int CheckConicalInversion(const ExportContext& ctx, double low, double high);

// Twice the mean of eleven radius samples over [from, to], never below 0.00001 x 2/11.
double MeanToolDiameter(const TOutil& rec, double from, double to);

// The tool's spindle speed, computed from its cutting speed when the ScalcAuto switch is on.
double ToolSpindleSpeed(const TOutil& rec, double from, double to);

// Feeds F0 to F3 from the tool record (F0 computed when the FcalcAuto switch is on).
void ToolFeeds(ToolpathTool& tool);

// Feeds F0 to F3 from the colour's feeds a and b (F3 the fastest the profile allows).
void ColourFeeds(const Settings& settings, ToolFeed feeds[5], double a, double b);

// Clamps the feeds into the profile's limits, derives F4 from F3 and the machine values.
void ClampFeeds(const Settings& settings, ToolFeed feeds[5]);

}  // namespace usipost
