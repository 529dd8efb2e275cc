// The context's starting values, the settings derived once from the loaded profile (scales, the
// start position in machine form, clearance and final depths, feed and spindle values in force,
// cylinder geometry, axis matrices) with the checks that stop an export, and the release.
#include "profile/context_setup.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "blocks/local_time.h"
#include "driver/host_message_senders.h"
#include "driver/messages.h"
#include "motion/axis_matrix.h"
#include "motion/linear_motion.h"

namespace usipost {

ToolCalcSwitches toolCalcSwitches = {0, 0};

namespace {

// The clearance of a direct cylindrical mapping when the profile gives none that is usable.
constexpr double kDefaultCylDirDmin = 0.002;
// Cylinder sections closer than this along the axis cannot define a slope.
constexpr double kMinCylSectionGap = 0.001;

// A feed limit the profile leaves open (exactly -1.0) takes the matching limit of the cutting
// feeds; any other value, negative ones included, stays.
void FillOpenFeedLimit(double& limit, double source) {
  if (limit == -1.0) limit = source;
}

// Every coordinate is multiplied by both unit factors and divided by them on the way back: a
// zero or non-finite factor would put NaN or infinity into every record of the export.
int CheckUnitFactors(ExportContext& ctx) {
  struct FactorList {
    const char* key;       // profile key of the list
    const double* values;  // its three factors
  };
  const FactorList lists[] = {{"XyzVTM", ctx.XyzVTM}, {"XyzMTI", ctx.XyzMTI}};
  for (const FactorList& list : lists) {
    for (int i = 0; i < 3; ++i) {
      if (list.values[i] == 0.0 || !std::isfinite(list.values[i])) {
        ReportMessage(ctx, 1, "Profile key %s: the factor of axis %c is %g; export stopped",
                      list.key, 'X' + i, list.values[i]);
        return 0;
      }
    }
  }
  return 1;
}

// The Z levels must stack from the final depth up to the clearance height and the positions the
// tool rests at; the first level out of order stops the export. Equal levels pass.
int CheckZLevels(ExportContext& ctx) {
  struct ZLevelCheck {
    void (*report)(ExportContext&);  // the host message naming the levels out of order
    bool fails;                      // the levels are out of order
  };
  // The start position is compared in its quantized form.
  const ZLevelCheck checks[] = {
      {ReportFinalDepthAboveStart, ctx.ZF > ctx.ZD},
      {ReportStartDepthAboveClearance, ctx.ZD > ctx.ZP},
      {ReportZgNegative, ctx.ZG < 0.0},
      {ReportClearanceAboveRetract, ctx.ZP > ctx.retractPoint[2]},
      {ReportClearanceAboveStartPosition, ctx.ZP > ctx.startPoint[2]},
      {ReportClearanceAboveToolChange, ctx.ZP > ctx.toolChangePoint[2]},
  };
  for (const ZLevelCheck& check : checks) {
    if (check.fails) {
      check.report(ctx);
      return 0;
    }
  }
  return 1;
}

// Surface height and radius along the cylinder axis for the wrapping of flat paths; under the
// direct cylindrical mapping the wrapping is off and only the smallest diameter matters.
int DeriveCylinderGeometry(ExportContext& ctx) {
  if (ctx.cylDirOn && ctx.CylDirDmin <= 0.0) ctx.CylDirDmin = kDefaultCylDirDmin;
  if (!ctx.cylWrapOn) {
    ctx.cylInterpolated = 0;
    return 1;
  }
  if (ctx.cylDirOn) {
    ctx.cylWrapOn = 0;
  } else if (ctx.CylP2 == ctx.CylP1) {
    ctx.cylZSlope = 0.0;
    ctx.cylRadiusSlope = 0.0;
    ctx.cylInterpolated = 0;
  } else {
    const double gap = ctx.CylP2 - ctx.CylP1;
    if (std::fabs(gap) < kMinCylSectionGap) {
      ReportCylinderSectionsTooClose(ctx, ctx.cylAxisIndex, ctx.CylP1 * 0.001, ctx.CylP2 * 0.001,
                                     kMinCylSectionGap * 1000.0);
      return 0;
    }
    ctx.cylZSlope = (ctx.CylZ2 - ctx.CylZ1) / gap;
    ctx.cylRadiusSlope = (ctx.CylD2 - ctx.CylD1) / (2.0 * gap);
    ctx.cylInterpolated = 1;
  }
  // Rotary moves cannot be written as arc words.
  if (ctx.AutomaticVecto) ctx.VTA = 1;
  return 1;
}

// The axis frame. Under the direct cylindrical mapping the frame's axis is the cylinder axis,
// so the two points on it must lie where the angle is 0 and the side point beside the first.
int DeriveAxisMatrices(ExportContext& ctx) {
  if (!ctx.matAxeOn) return 1;
  if (ctx.cylDirOn) {
    ctx.matAxeMode = ctx.cylAxisIndex;
    // cylAngleIndex is the coordinate beside the cylinder axis (1 for axis 0, 0 for axis 1).
    const int angle = ctx.cylAngleIndex;
    if (ctx.MatAxeA[angle] != 0.0 || ctx.MatAxeB[angle] != 0.0) {
      ReportFramePointsOffAngleZero(ctx, ctx.cylAngleIndex);
      return 0;
    }
    if (ctx.MatAxeA[ctx.cylAxisIndex] != ctx.MatAxeC[ctx.cylAxisIndex]) {
      ReportFramePointsApartAlongAxis(ctx, ctx.cylAxisIndex);
      return 0;
    }
  }
  if (!BuildAxeMatrices(ctx.MatAxeA, ctx.MatAxeB, ctx.MatAxeC, ctx.matAxeMode, ctx.matAxeMatrix,
                        ctx.matAxeInverse)) {
    ReportAxisFrameUndefined(ctx);
    return 0;
  }
  return 1;
}

}  // namespace

void SetContextDefaults(ExportContext& ctx) {
  static_assert(std::is_trivially_copyable_v<ExportContext>, "the context is cleared bytewise");
  std::memset(&ctx, 0, sizeof ctx);

  ctx.CylD1 = 0.114;
  ctx.CylD2 = 0.114;
  ctx.CylP2 = 0.1;
  ctx.CylDirDmin = kDefaultCylDirDmin;
  ctx.cylAngleIndex = 1;
  ctx.cylAxisIndex = 0;
  SetIdentity(ctx.matAxeMatrix);
  SetIdentity(ctx.matAxeInverse);
  ctx.moduloAxis = -1;
  ctx.rotaryDirection = 1.0;
  for (OccurrenceEntry& entry : ctx.occurrences) entry = {-1, -1};
  for (VarSlot& slot : ctx.varSlots) {
    slot.value = 0.0;
    slot.multiplier = 1.0;
    std::snprintf(slot.format, sizeof slot.format, "%s", "%.0f");
    slot.avp = 0;
    slot.av0 = 0;
  }
  ctx.clock = ReadDefaultClock;  // the system clock, or SOURCE_DATE_EPOCH when set
}

double SpindleToMachine(ExportContext& ctx, double& speed) {
  if (speed < ctx.Smin) {
    speed = ctx.Smin;
  } else if (speed > ctx.Smax) {
    speed = ctx.Smax;
  }
  return (speed - ctx.Smin) * ctx.StoMac + ctx.SmMin;
}

int DeriveSettings(ExportContext& ctx) {
  // The tool calculations see a tool record but not the context.
  toolCalcSwitches.ScalcAuto = ctx.ScalcAuto;
  toolCalcSwitches.FcalcAuto = ctx.FcalcAuto;

  // Arcs cannot be written as arc words when X and Y are scaled differently.
  if (ctx.AutomaticVecto && (std::fabs(ctx.XyzVTM[1]) != std::fabs(ctx.XyzVTM[0]) ||
                             std::fabs(ctx.IjkVTM[1]) != std::fabs(ctx.IjkVTM[0]))) {
    ctx.VTA = 1;
  }

  if (!CheckUnitFactors(ctx)) return 0;
  for (int i = 0; i < 3; ++i) {
    ctx.xyzScale[i] = ctx.XyzMTI[i] * ctx.XyzVTM[i];
    ctx.ijkScale[i] = ctx.IjkMTI[i] * ctx.IjkVTM[i];
    ctx.machinePos[i] = 0.0;
    ctx.lastHostPoint[i] = 0.0;
    ctx.machineDelta[i] = 0.0;
    ctx.centrePos[i] = 0.0;
    ctx.centreRel[i] = 0.0;
    ctx.startPoint[i] = ctx.XyzIniW[i] != 0 ? ctx.XyzUp[i] : ctx.XyzIni[i];
    ctx.retractPoint[i] = ctx.XyzUpW[i] != 0 ? ctx.XyzIni[i] : ctx.XyzUp[i];
    ctx.toolChangePoint[i] = ctx.XyzTch[i];
    ctx.xyzIncrement[i] = std::fabs(1.0 / ctx.xyzScale[i]);
  }

  // The modal machine position starts at the quantized start point, with no change pending.
  QuantizeAxes(ctx, ctx.startPoint);
  for (int i = 0; i < 3; ++i) {
    ctx.lastHostPoint[i] = ctx.startPoint[i];
    ctx.machineDelta[i] = 0.0;
  }

  ctx.passTop = ctx.ZD;
  ctx.passBottom = ctx.ZF;
  ctx.deepestZ = ctx.ZF;
  ctx.deepestZMachine = QuantizeValue(&ctx.deepestZ, ctx.XyzVTM[2], ctx.XyzMTI[2]);
  ctx.clearanceZ = QuantizeValue(&ctx.ZP, ctx.XyzVTM[2], ctx.XyzMTI[2]);

  if ((ctx.WithCtrlZlevel & 1) == 0 && !CheckZLevels(ctx)) return 0;

  ctx.programNumber = ctx.Pmin;
  ctx.blockNumber = ctx.Nmin;
  ctx.blockRepeat = 0;
  ctx.blocksInFile = 0;
  ctx.toolNumber = ctx.Tmin;
  ctx.correctorNumber = ctx.Dmin;
  ctx.initialFeed = ctx.FtoMac * ctx.Fini;

  FillOpenFeedLimit(ctx.Fzmin, ctx.Fmin);
  FillOpenFeedLimit(ctx.Fzmax, ctx.Fmax);
  FillOpenFeedLimit(ctx.Fzrmin, ctx.Frmin);
  FillOpenFeedLimit(ctx.Fzrmax, ctx.Frmax);
  if (ctx.FZtoMac <= 0.0) ctx.FZtoMac = ctx.FtoMac;

  ctx.spindleMachine = SpindleToMachine(ctx, ctx.Sini);
  ctx.spindleSpeed = ctx.Sini;

  ctx.passStep = ctx.ZP;
  ctx.feedLength = 0.0;
  ctx.arcRadius = 0.0;

  if (!DeriveCylinderGeometry(ctx)) return 0;
  if (!DeriveAxisMatrices(ctx)) return 0;

  ctx.xyzOffOn = (ctx.XyzOff[0] != 0.0 || ctx.XyzOff[1] != 0.0 || ctx.XyzOff[2] != 0.0) ? 1 : 0;
  return 1;
}

int ReleaseContext(ExportContext&, const char*, const char*) {
  // The context owns no heap memory and no handle: there is nothing to free.
  return 1;
}

}  // namespace usipost
