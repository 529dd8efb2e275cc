// Placeholder until the motion subsystem lands.
#include "motion/linear_motion.h"
namespace usipost {
// The 0 of the next function means no axis bit set; the point and the modal position stay as the
// caller left them.
double QuantizeValue(double*, double, double) { return 0.0; }
int QuantizeAxes(ExportContext&, double*) { return 0; }
int MoveLinear(ExportContext&, double*) { return 1; }
int MoveRapid(ExportContext&, double*) { return 1; }
int MoveRapidTo(ExportContext&, double*) { return 1; }
double Length3(double, double, double) { return 0.0; }
}  // namespace usipost
