// Placeholder until the motion subsystem lands.
#include "motion/arc_motion.h"
namespace usipost {
// Returns constants without reading or changing any coordinate, shape or context; the one output
// written is the segment count, set to 1.
int MoveArc(ExportContext&, double*, double*, int) { return 1; }
int QuantizeArc(ExportContext&, double*, double*) { return 0; }
int ArcGeometry(const double*, const double*, const double*, int, ArcShape*, double*) { return 0; }
double SegmentCount(double, double, double, double, double, int* count) { *count = 1; return 0.0; }
int SegmentArc(ExportContext&, double*, double*, const ArcShape*) { return 1; }
}  // namespace usipost
