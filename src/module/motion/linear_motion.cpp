// Quantization of points onto the machine grid (plain, or wrapped on the rotary cylinder, with the
// modulo display of the rotary axis) and the straight moves built on it: the feed move (record 20)
// and the rapid move (record 10 at the clearance height, then the plunge 20). Per-record path.
#include "module/motion/linear_motion.h"

namespace usipost {

namespace {

// Marker shown for a rotary position of exactly 0 reached moving negatively, so that the axis
// words can print it as the negative full turn.
constexpr double kNegativeZeroMarker = 0.000001;

// Reduces the rotary axis l into [0, CylModulo) for display and records its direction of travel.
void ApplyModulo(ExportContext& ctx, int l) {
  const double period = ctx.settings.CylModulo;
  const double turns = std::trunc(ctx.modal.machinePos[l] / period);
  double m = ctx.modal.machinePos[l] - turns * period;
  if (m < 0.0) m += period;
  ctx.modal.moduloPos[l] = m;
  if (ctx.modal.machineDelta[l] >= 0.0) {
    ctx.modal.rotaryDirection = 1.0;
  } else {
    ctx.modal.rotaryDirection = -1.0;
    if (m == 0.0) ctx.modal.moduloPos[l] = kNegativeZeroMarker;
  }
}

// The displayed positions of the rotary machine (without wrapping): the angle axis reduced by
// its modulo, the others as they are.
[[gnu::noinline]] void SetDisplayedPositions(ExportContext& ctx) {
  for (int i = 0; i < 3; ++i) {
    if (i == ctx.derived.cylAngleIndex && ctx.settings.CylModulo > 0.0) {
      ApplyModulo(ctx, i);
    } else {
      ctx.modal.moduloPos[i] = ctx.modal.machinePos[i];
    }
  }
}

// The host point is the flat development of the cylinder: p[l] an arc length on the surface,
// p[a] the position along the axis, p[2] a depth below the surface.
[[gnu::noinline]] int QuantizeWrapped(ExportContext& ctx, double p[3]) {
  const int a = ctx.derived.cylAxisIndex;
  const int l = ctx.derived.cylAngleIndex;

  int mask = QuantizeAxis(ctx, a, p[a]);
  const double axial = ctx.modal.machinePos[a] / ctx.settings.XyzVTM[a];
  p[a] = axial;
  const double c = axial - ctx.settings.CylP1;

  const double surfaceZ = c * ctx.derived.cylZSlope + ctx.settings.CylZ1;
  mask |= QuantizeAxis(ctx, 2, surfaceZ + p[2]);
  p[2] = ctx.modal.machinePos[2] / ctx.settings.XyzVTM[2] - surfaceZ;

  const double radius = c * ctx.derived.cylRadiusSlope + ctx.settings.CylD1 * 0.5;
  if (radius == 0.0) {  // on the axis the angle is undefined: keep the last one
    ctx.modal.machineDelta[l] = 0.0;
    ctx.modal.axisChanged[l] = 0;
    return mask;
  }

  const double sign = ctx.settings.CylInv ? -1.0 : 1.0;
  mask |= QuantizeAxis(ctx, l, sign * (p[l] / radius));
  p[l] = sign * (ctx.modal.machinePos[l] / ctx.settings.XyzVTM[l] * radius);

  if (ctx.settings.CylModulo > 0.0) {
    ApplyModulo(ctx, l);
  } else {
    ctx.modal.rotaryDirection = 1.0;
    ctx.modal.moduloPos[l] = ctx.modal.machinePos[l];
  }
  return mask;
}

// The plain point and, on the rotary machine, its displayed positions.
[[gnu::always_inline]] inline int QuantizePlain(ExportContext& ctx, double p[3]) {
  const int mask = QuantizePlainAxes(ctx, p);
  if (ctx.derived.cylDirOn) SetDisplayedPositions(ctx);
  return mask;
}

int WriteRecord(ExportContext& ctx, std::uint8_t code, double x, double y, double z) {
  const MachineRecord rec{code, {x, y, z}};
  return WriteMachineRecord(ctx, rec);
}

void SetLastHostPoint(ExportContext& ctx, const double p[3]) {
  for (int i = 0; i < 3; ++i) ctx.modal.lastHostPoint[i] = p[i];
}

}  // namespace

int QuantizeAxes(ExportContext& ctx, double p[3]) {
  return ctx.derived.cylWrapOn ? QuantizeWrapped(ctx, p) : QuantizePlain(ctx, p);
}

double Length3(double dx, double dy, double dz) { return std::sqrt(dx * dx + dy * dy + dz * dz); }

int MoveLinear(ExportContext& ctx, double p[3]) {
  const int mask = ctx.derived.cylWrapOn ? QuantizeWrapped(ctx, p) : QuantizePlain(ctx, p);
  return FinishFeedMove(ctx, p, mask);
}

// Retract and traverse at the clearance height, then plunge: both records are written even when
// the point does not move.
int MoveRapid(ExportContext& ctx, double p[3]) {
  QuantizeAxes(ctx, p);
  const double* at = ctx.modal.machinePos;
  if (!WriteRecord(ctx, kRapidRecord, at[0], at[1], ctx.derived.clearanceZ)) return 0;
  if (!WriteRecord(ctx, kFeedRecord, at[0], at[1], at[2])) return 0;
  SettleFeedLength(ctx.tool);
  ctx.tool.feedLength += std::fabs(ctx.modal.lastHostPoint[2] - ctx.settings.ZP);
  SetLastHostPoint(ctx, p);
  return 1;
}

// A rapid to within one increment of the current point on every axis is no rapid at all (it
// becomes a feed move that usually writes nothing), except in the cleaning pass.
int MoveRapidTo(ExportContext& ctx, double p[3]) {
  if (ctx.walk.cleaningPass == 0 &&
      std::fabs(p[0] - ctx.modal.lastHostPoint[0]) <= ctx.derived.xyzIncrement[0] &&
      std::fabs(p[1] - ctx.modal.lastHostPoint[1]) <= ctx.derived.xyzIncrement[1] &&
      std::fabs(p[2] - ctx.modal.lastHostPoint[2]) <= ctx.derived.xyzIncrement[2]) {
    return MoveLinear(ctx, p);
  }
  return MoveRapid(ctx, p);
}

}  // namespace usipost
