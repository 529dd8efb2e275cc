// Placeholder until the setup subsystem lands: opens the toolpath and closes it again.
#include "setup/toolpath_start.h"
namespace usipost {
int StartToolpath(ExportContext& ctx, Lay* lay) {
  ctx.pcr = TenoGetPcr(lay, ctx.pcrIndex);
  if (ctx.pcr == nullptr) return 0;
  if (TenoOpenPcr(ctx.pcr) == 0) {
    ctx.pcr = nullptr;
    return 0;
  }
  ctx.pcrOpen = 1;
  return 1;
}
void CloseToolpath(ExportContext& ctx) {
  if (ctx.pcr != nullptr && ctx.pcrOpen == 1) TenoClosePcr(ctx.pcr);
  ctx.pcrOpen = 0;
  ctx.pcr = nullptr;
}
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
