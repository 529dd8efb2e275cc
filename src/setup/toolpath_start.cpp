// Placeholder until the setup subsystem lands.
#include "setup/toolpath_start.h"
namespace usipost {
int StartToolpath(ExportContext&, Lay*) { return 0; }
void CloseToolpath(ExportContext&) {}
int SelectToolCopy(ExportContext&) { return 0; }
int PickToolCopy(const TOutil&, bool, int*, int*, double*) { return -1; }
int CheckMachineLimits(const ExportContext&, double, double, double, double, double, double) { return 0; }
int CheckConicalInversion(const ExportContext&, double, double) { return 0; }
double MeanToolDiameter(const TOutil&, double, double) { return 0.0; }
double ToolSpindleSpeed(const TOutil&, double, double) { return 0.0; }
void ToolFeeds(ExportContext&) {}
void ColourFeeds(ExportContext&, double, double) {}
void ClampFeeds(ExportContext&) {}
}  // namespace usipost
