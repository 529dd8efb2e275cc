// Snapping coordinates onto the machine's increment grid with the modal position, cylinder
// wrapping and the modulo rotary display; the feed and rapid moves that write records 20 and 10.
#pragma once

#include <cmath>

#include "module/blocks/machine_record.h"
#include "module/blocks/record_codes.h"
#include "module/context/export_context.h"
#include "module/context/increment_grid.h"

namespace usipost {

int QuantizeAxes(ExportContext& ctx, double p[3]);
// The feed move (record 20) to p, which takes the quantized point; 1, or 0 when the write
// failed. MoveLinearInline is the same move, inline where the clipping calls it most.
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

// The point on the grid of a machine without the rotary cylinder, its host value written back.
// The three axes are independent: quantized one after the other without a test between them, so
// that their divisions overlap.
[[gnu::always_inline]] inline int QuantizePlainAxes(ExportContext& ctx, double p[3]) {
  const double v0 = p[0], v1 = p[1], v2 = p[2];  // p may lie in the context the axes update
  const int mask = QuantizeAxis(ctx, 0, v0) | QuantizeAxis(ctx, 1, v1) | QuantizeAxis(ctx, 2, v2);
  for (int i = 0; i < 3; ++i) p[i] = ctx.modal.machinePos[i] / ctx.settings.XyzVTM[i];
  return mask;
}

// The rest of a feed move once its point is quantized (mask: the axes that moved): the record
// and the length, when anything moved; the point handed over.
[[gnu::always_inline]] inline int FinishFeedMove(ExportContext& ctx, const double p[3], int mask) {
  if (mask != 0) {
    const double* last = ctx.modal.lastHostPoint;
    const double dx = p[0] - last[0], dy = p[1] - last[1], dz = p[2] - last[2];
    const double square = dx * dx + dy * dy + dz * dz;  // as Length3 sums it
    SettleFeedLength(ctx.tool);
    const double* at = ctx.modal.machinePos;
    const MachineRecord rec{kFeedRecord, {at[0], at[1], at[2]}};
    if (!WriteMachineRecord(ctx, rec)) return 0;
    ctx.tool.feedSquareDue = square;
  }
  for (int i = 0; i < 3; ++i) ctx.modal.lastHostPoint[i] = p[i];
  return 1;
}

// MoveLinear, inline where the clipping calls it most: a call per record would cost the move's
// arithmetic its overlap with the reading and clipping around it (the processor keeps about one
// record in flight). A machine with the rotary cylinder goes through MoveLinear.
[[gnu::always_inline]] inline int MoveLinearInline(ExportContext& ctx, double p[3]) {
  if (ctx.derived.cylWrapOn | ctx.derived.cylDirOn) return MoveLinear(ctx, p);
  return FinishFeedMove(ctx, p, QuantizePlainAxes(ctx, p));
}

}  // namespace usipost
