// Snapping coordinates onto the machine's increment grid with the modal position, cylinder
// wrapping and the modulo rotary display; the feed and rapid moves that write records 20 and 10.
#pragma once

#include "context/export_context.h"

namespace usipost {

double QuantizeValue(double* v, double vtm, double mti);
int QuantizeAxes(ExportContext& ctx, double p[3]);
int MoveLinear(ExportContext& ctx, double p[3]);
int MoveRapid(ExportContext& ctx, double p[3]);
int MoveRapidTo(ExportContext& ctx, double p[3]);
double Length3(double dx, double dy, double dz);

}  // namespace usipost
