// Placeholder until the motion subsystem lands.
#include "motion/path_reading.h"
namespace usipost {
int ReadPathRecord(ExportContext&, int*) { return 0; }
int MapPathRecord(ExportContext&, int*) { return 0; }
void ApplyAxeMatrix(ExportContext&, double*) {}
int MapCylinderDirect(ExportContext&, double*, int) { return 0; }
void ApplyAxeMatrixBack(ExportContext&, double*) {}
}  // namespace usipost
