// Placeholder until the motion subsystem lands: one pass that reads every record.
#include "motion/depth_passes.h"
#include "motion/path_reading.h"
namespace usipost {
int RunDepthPasses(ExportContext& ctx) {
  if (TenoRewindPcr(ctx.pcr) == 0) return 0;
  return ClipPass(ctx) < 0 ? 0 : 1;
}
int ClipPass(ExportContext& ctx) {
  PathRecord record;
  while (TenoGetNextData(ctx.pcr, &record) != 0) {
  }
  return 0;
}
void InterpolateAtZ(const double*, const double*, double*) {}
}  // namespace usipost
