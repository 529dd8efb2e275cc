// The context's starting values, the settings derived once from the loaded profile (scales, the
// start position in machine form, clearance and final depths, feed and spindle values in force,
// cylinder geometry, axis matrices) with the checks that stop an export, and the release.
#include "module/profile/context_setup.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "module/blocks/local_time.h"
#include "module/motion/axis_matrix.h"
#include "module/motion/linear_motion.h"
#include "module/output/host_message_senders.h"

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
  const FactorList lists[] = {{"XyzVTM", ctx.settings.XyzVTM}, {"XyzMTI", ctx.settings.XyzMTI}};
  for (const FactorList& list : lists) {
    for (int i = 0; i < 3; ++i) {
      if (list.values[i] == 0.0 || !std::isfinite(list.values[i])) {
        ReportUnitFactorRefused(ctx, list.key, i, list.values[i]);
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
      {ReportFinalDepthAboveStart, ctx.settings.ZF > ctx.settings.ZD},
      {ReportStartDepthAboveClearance, ctx.settings.ZD > ctx.settings.ZP},
      {ReportZgNegative, ctx.settings.ZG < 0.0},
      {ReportClearanceAboveRetract, ctx.settings.ZP > ctx.derived.retractPoint[2]},
      {ReportClearanceAboveStartPosition, ctx.settings.ZP > ctx.derived.startPoint[2]},
      {ReportClearanceAboveToolChange, ctx.settings.ZP > ctx.derived.toolChangePoint[2]},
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
  if (ctx.derived.cylDirOn && ctx.settings.CylDirDmin <= 0.0) {
    ctx.settings.CylDirDmin = kDefaultCylDirDmin;
  }
  if (!ctx.derived.cylWrapOn) {
    ctx.derived.cylInterpolated = 0;
    return 1;
  }
  if (ctx.derived.cylDirOn) {
    ctx.derived.cylWrapOn = 0;
  } else if (ctx.settings.CylP2 == ctx.settings.CylP1) {
    ctx.derived.cylZSlope = 0.0;
    ctx.derived.cylRadiusSlope = 0.0;
    ctx.derived.cylInterpolated = 0;
  } else {
    const double gap = ctx.settings.CylP2 - ctx.settings.CylP1;
    if (std::fabs(gap) < kMinCylSectionGap) {
      ReportCylinderSectionsTooClose(ctx, ctx.derived.cylAxisIndex, ctx.settings.CylP1 * 0.001,
                                     ctx.settings.CylP2 * 0.001, kMinCylSectionGap * 1000.0);
      return 0;
    }
    ctx.derived.cylZSlope = (ctx.settings.CylZ2 - ctx.settings.CylZ1) / gap;
    ctx.derived.cylRadiusSlope = (ctx.settings.CylD2 - ctx.settings.CylD1) / (2.0 * gap);
    ctx.derived.cylInterpolated = 1;
  }
  // Rotary moves cannot be written as arc words.
  if (ctx.settings.AutomaticVecto) ctx.settings.VTA = 1;
  return 1;
}

// The axis frame. Under the direct cylindrical mapping the frame's axis is the cylinder axis,
// so the two points on it must lie where the angle is 0 and the side point beside the first.
int DeriveAxisMatrices(ExportContext& ctx) {
  if (!ctx.derived.matAxeOn) return 1;
  if (ctx.derived.cylDirOn) {
    ctx.derived.matAxeMode = ctx.derived.cylAxisIndex;
    // cylAngleIndex is the coordinate beside the cylinder axis (1 for axis 0, 0 for axis 1).
    const int angle = ctx.derived.cylAngleIndex;
    if (ctx.settings.MatAxeA[angle] != 0.0 || ctx.settings.MatAxeB[angle] != 0.0) {
      ReportFramePointsOffAngleZero(ctx, ctx.derived.cylAngleIndex);
      return 0;
    }
    if (ctx.settings.MatAxeA[ctx.derived.cylAxisIndex] !=
        ctx.settings.MatAxeC[ctx.derived.cylAxisIndex]) {
      ReportFramePointsApartAlongAxis(ctx, ctx.derived.cylAxisIndex);
      return 0;
    }
  }
  if (!BuildAxeMatrices(ctx.settings.MatAxeA, ctx.settings.MatAxeB, ctx.settings.MatAxeC,
                        ctx.derived.matAxeMode, ctx.derived.matAxeMatrix,
                        ctx.derived.matAxeInverse)) {
    ReportAxisFrameUndefined(ctx);
    return 0;
  }
  return 1;
}

}  // namespace

void SetContextDefaults(ExportContext& ctx) {
  static_assert(std::is_trivially_copyable_v<ExportContext>, "the context is cleared bytewise");
  std::memset(&ctx, 0, sizeof ctx);

  ctx.settings.CylD1 = 0.114;
  ctx.settings.CylD2 = 0.114;
  ctx.settings.CylP2 = 0.1;
  ctx.settings.CylDirDmin = kDefaultCylDirDmin;
  ctx.derived.cylAngleIndex = 1;
  ctx.derived.cylAxisIndex = 0;
  SetIdentity(ctx.derived.matAxeMatrix);
  SetIdentity(ctx.derived.matAxeInverse);
  ctx.derived.moduloAxis = -1;
  ctx.modal.rotaryDirection = 1.0;
  for (OccurrenceEntry& entry : ctx.tool.occurrences) entry = {-1, -1};
  for (VarSlot& slot : ctx.derived.varSlots) {
    slot.value = 0.0;
    slot.multiplier = 1.0;
    std::snprintf(slot.format, sizeof slot.format, "%s", "%.0f");
    slot.avp = 0;
    slot.av0 = 0;
  }
  ctx.clock = ReadDefaultClock;  // the system clock, or SOURCE_DATE_EPOCH when set
}

double SpindleToMachine(const Settings& settings, double& speed) {
  if (speed < settings.Smin) {
    speed = settings.Smin;
  } else if (speed > settings.Smax) {
    speed = settings.Smax;
  }
  return (speed - settings.Smin) * settings.StoMac + settings.SmMin;
}

int DeriveSettings(ExportContext& ctx) {
  // The tool calculations see a tool record but not the context.
  toolCalcSwitches.ScalcAuto = ctx.settings.ScalcAuto;
  toolCalcSwitches.FcalcAuto = ctx.settings.FcalcAuto;

  // Arcs cannot be written as arc words when X and Y are scaled differently.
  if (ctx.settings.AutomaticVecto &&
      (std::fabs(ctx.settings.XyzVTM[1]) != std::fabs(ctx.settings.XyzVTM[0]) ||
       std::fabs(ctx.settings.IjkVTM[1]) != std::fabs(ctx.settings.IjkVTM[0]))) {
    ctx.settings.VTA = 1;
  }

  if (!CheckUnitFactors(ctx)) return 0;
  for (int i = 0; i < 3; ++i) {
    ctx.derived.xyzScale[i] = ctx.settings.XyzMTI[i] * ctx.settings.XyzVTM[i];
    ctx.derived.ijkScale[i] = ctx.settings.IjkMTI[i] * ctx.settings.IjkVTM[i];
    ctx.modal.machinePos[i] = 0.0;
    ctx.modal.lastHostPoint[i] = 0.0;
    ctx.modal.machineDelta[i] = 0.0;
    ctx.modal.centrePos[i] = 0.0;
    ctx.modal.centreRel[i] = 0.0;
    ctx.derived.startPoint[i] =
        ctx.settings.XyzIniW[i] != 0 ? ctx.settings.XyzUp[i] : ctx.settings.XyzIni[i];
    ctx.derived.retractPoint[i] =
        ctx.settings.XyzUpW[i] != 0 ? ctx.settings.XyzIni[i] : ctx.settings.XyzUp[i];
    ctx.derived.toolChangePoint[i] = ctx.settings.XyzTch[i];
    ctx.derived.xyzIncrement[i] = std::fabs(1.0 / ctx.derived.xyzScale[i]);
  }

  // The modal machine position starts at the quantized start point, with no change pending.
  QuantizeAxes(ctx, ctx.derived.startPoint);
  for (int i = 0; i < 3; ++i) {
    ctx.modal.lastHostPoint[i] = ctx.derived.startPoint[i];
    ctx.modal.machineDelta[i] = 0.0;
  }

  ctx.walk.passTop = ctx.settings.ZD;
  ctx.walk.passBottom = ctx.settings.ZF;
  ctx.tool.deepestZ = ctx.settings.ZF;
  ctx.tool.deepestZMachine =
      QuantizeValue(&ctx.tool.deepestZ, ctx.settings.XyzVTM[2], ctx.settings.XyzMTI[2]);
  ctx.derived.clearanceZ =
      QuantizeValue(&ctx.settings.ZP, ctx.settings.XyzVTM[2], ctx.settings.XyzMTI[2]);

  if ((ctx.settings.WithCtrlZlevel & 1) == 0 && !CheckZLevels(ctx)) return 0;

  ctx.counters.programNumber = ctx.settings.Pmin;
  ctx.counters.blockNumber = ctx.settings.Nmin;
  ctx.counters.blockRepeat = 0;
  ctx.counters.blocksInFile = 0;
  ctx.tool.toolNumber = ctx.settings.Tmin;
  ctx.tool.correctorNumber = ctx.settings.Dmin;
  ctx.derived.initialFeed = ctx.settings.FtoMac * ctx.settings.Fini;

  FillOpenFeedLimit(ctx.settings.Fzmin, ctx.settings.Fmin);
  FillOpenFeedLimit(ctx.settings.Fzmax, ctx.settings.Fmax);
  FillOpenFeedLimit(ctx.settings.Fzrmin, ctx.settings.Frmin);
  FillOpenFeedLimit(ctx.settings.Fzrmax, ctx.settings.Frmax);
  if (ctx.settings.FZtoMac <= 0.0) ctx.settings.FZtoMac = ctx.settings.FtoMac;

  ctx.tool.spindleMachine = SpindleToMachine(ctx.settings, ctx.settings.Sini);
  ctx.tool.spindleSpeed = ctx.settings.Sini;

  ctx.tool.passStep = ctx.settings.ZP;
  ctx.tool.feedLength = 0.0;
  ctx.tool.feedSquareDue = 0.0;
  ctx.modal.arcRadius = 0.0;

  if (!DeriveCylinderGeometry(ctx)) return 0;
  if (!DeriveAxisMatrices(ctx)) return 0;

  ctx.derived.xyzOffOn = (ctx.settings.XyzOff[0] != 0.0 || ctx.settings.XyzOff[1] != 0.0 ||
                          ctx.settings.XyzOff[2] != 0.0)
                             ? 1
                             : 0;
  return 1;
}

int ReleaseContext(ExportContext&, const char*, const char*) {
  // The context owns no heap memory and no handle: there is nothing to free.
  return 1;
}

}  // namespace usipost
