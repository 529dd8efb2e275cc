// Placeholder until the motion subsystem lands.
#include "motion/depth_passes.h"
namespace usipost {
int RunDepthPasses(ExportContext&) { return 1; }
int ClipPass(ExportContext&) { return 0; }
void InterpolateAtZ(const double*, const double*, double*) {}
}  // namespace usipost
