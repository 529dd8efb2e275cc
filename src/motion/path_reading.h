// Reading the host's path records: classification by type byte, the axis matrix, the direct
// cylindrical mapping and the offsets, into recordPoint and recordCentre.
#pragma once

#include "context/export_context.h"

namespace usipost {

// 1 with *type set; 0 at the end of the records or after a refused record (already reported);
// -1 for a record the export must stop on (a coordinate that is not finite; already reported).
// Counts the records of the current pass in recordsRead; any result other than 1 ends the pass
// and restarts the count.
int ReadPathRecord(ExportContext& ctx, int* type);
int MapPathRecord(ExportContext& ctx, int* type);
void ApplyAxeMatrix(const DerivedSettings& derived, double p[3]);
int MapCylinderDirect(ExportContext& ctx, double p[3], int isFeed);
void ApplyAxeMatrixBack(const DerivedSettings& derived, double p[3]);

}  // namespace usipost
