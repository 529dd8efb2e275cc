// Snapping coordinates onto the machine's increment grid with the modal position, cylinder
// wrapping and the modulo rotary display; the feed and rapid moves that write records 20 and 10.
#pragma once

#include <cmath>

#include "context/export_context.h"
#include "context/increment_grid.h"

namespace usipost {

int QuantizeAxes(ExportContext& ctx, double p[3]);
int MoveLinear(ExportContext& ctx, double p[3]);
int MoveRapid(ExportContext& ctx, double p[3]);
int MoveRapidTo(ExportContext& ctx, double p[3]);
double Length3(double dx, double dy, double dz);

// Adds the last feed move's length to feedLength, in the order the moves were made. A feed move
// leaves its root for later: taken at once, the square root would wait at the end of the chain
// of divisions that computes the point and hold up every record behind it.
inline void SettleFeedLength(ToolpathTool& tool) {
  tool.feedLength += std::sqrt(tool.feedSquareDue);
  tool.feedSquareDue = 0.0;
}

// Snaps the host value v of axis i onto the nearest increment (ties towards +infinity) and updates
// machinePos, machineDelta and axisChanged; returns the axis bit (1 << i) when the axis moved.
// Shared by the point and arc-end quantization; the caller writes the host value back.
inline int QuantizeAxis(ExportContext& ctx, int i, double v) {
  const double n = std::floor(ctx.derived.xyzScale[i] * v + 0.5) / ctx.settings.XyzMTI[i];
  if (n != ctx.modal.machinePos[i]) {
    ctx.modal.machineDelta[i] = n - ctx.modal.machinePos[i];
    ctx.modal.machinePos[i] = n;
    ctx.modal.axisChanged[i] = 1;
    return 1 << i;
  }
  ctx.modal.machineDelta[i] = 0.0;
  ctx.modal.axisChanged[i] = 0;
  return 0;
}

}  // namespace usipost
