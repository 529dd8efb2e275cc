// The start of a toolpath: open it, pick its tool and copy, check it against the machine, and
// derive pass depth, spindle speed, feeds, dwell and the deepest Z.
#pragma once

#include "context/export_context.h"

namespace usipost {

int StartToolpath(ExportContext& ctx, Lay* lay);
void CloseToolpath(ExportContext& ctx);
int SelectToolCopy(ExportContext& ctx);

// The copy index (or -1), with the copy's T, D and used length.
int PickToolCopy(const TOutil& rec, bool lifeControl, int* toolNumber, int* correctorNumber,
                 double* used);
int CheckMachineLimits(const ExportContext& ctx, double minX, double maxX, double minY,
                       double maxY, double minZ, double maxZ);
int CheckConicalInversion(const ExportContext& ctx, double low, double high);
double MeanToolDiameter(const TOutil& rec, double from, double to);
double ToolSpindleSpeed(const TOutil& rec, double from, double to);
void ToolFeeds(ExportContext& ctx);
void ColourFeeds(ExportContext& ctx, double a, double b);
void ClampFeeds(ExportContext& ctx);

}  // namespace usipost
