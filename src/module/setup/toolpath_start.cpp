// The start of a toolpath: open it, read its tool and pick the copy, check tool and corrector
// numbers, the toolpath's box against the machine travel and the cone of the cylinder, then derive
// the pass depth, spindle speed, five feeds, dwell and the deepest Z that the passes and the
// block templates use. CloseToolpath closes it again.
#include "module/setup/toolpath_start.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "module/context/increment_grid.h"
#include "module/context/toolpath_name.h"
#include "module/motion/linear_motion.h"
#include "module/output/host_message_senders.h"
#include "module/profile/context_setup.h"
#include "module/setup/extents.h"

namespace usipost {
namespace {

// Prepares one toolpath for output, keeping the results in the context. StartToolpath opens the
// toolpath, loads its tool record by name, has SelectToolCopy choose the tool and corrector
// numbers, checks these and the box against the machine, and only then derives depth, speed, feeds
// and dwell, so later steps read what earlier ones stored. A failure after the opening passes
// through CloseToolpath, and the caller gets 0 with nothing open. On success the toolpath stays
// open until CloseToolpath is called.
constexpr double kLimitTolerance = 1e-6;

// "X- X+ Y- Y+ Z- Z+ " with the label of every clear bit blanked (label of bit k at 3k).
void DirectionText(int bits, char text[19]) {
  // The 19 bytes are 18 characters and the closing zero. With bits 33 (bits 0 and 5) only "X-" at
  // 0 and "Z+" at 15 remain; the blanks keep each label in its column.
  std::memcpy(text, "X- X+ Y- Y+ Z- Z+ ", 19);
  for (int k = 0; k < 6; ++k) {
    if ((bits & (1 << k)) == 0) text[3 * k] = text[3 * k + 1] = ' ';
  }
}

double Clamp(double value, double low, double high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// With ZD 0 and ZF -12, TyZp 0 gives 12.0001, a step just larger than the whole depth. Types 1 and
// 2 take the tool's or the profile's step alone; other values take the smaller of the two.
double PassStepFor(const ExportContext& ctx) {
  const double toolDepth = ctx.tool.toolRecord.maxCutDepth;
  switch (ctx.settings.TyZp) {
    // One pass over the whole depth.
    case 0: return std::fabs(ctx.settings.ZD - ctx.settings.ZF) + 0.0001;
    case 1: return toolDepth;
    case 2: return ctx.settings.ZI;
    default: return toolDepth < ctx.settings.ZI ? toolDepth : ctx.settings.ZI;
  }
}

// The box of the current toolpath. When the host cannot give it, the previous toolpath's box
// stays; before any toolpath box was known, the job's box stands in.
void SetToolpathBox(ExportContext& ctx) {
  ExtentBox box;
  if (ToolpathExtents(ctx, nullptr, &box) != 0) {
    SetExtentForms(ctx.settings, box, &ctx.extents.toolpathBox);
    ctx.extents.toolpathBoxKnown = 1;
  } else if (ctx.extents.toolpathBoxKnown == 0) {
    // The known flag stays 0, so the next toolpath without a box falls back to the job's box
    // again.
    SetExtentForms(ctx.settings, ctx.extents.jobBox.box, &ctx.extents.toolpathBox);
  }
}

// Tool and corrector numbers and the toolpath's geometry must suit the machine: 1, or 0 after
// the message.
int CheckToolpathAgainstMachine(ExportContext& ctx, const char* name) {
  if (ctx.tool.toolNumber < ctx.settings.Tmin || ctx.tool.toolNumber > ctx.settings.Tmax) {
    ReportToolNumberOutOfRange(ctx, name, ctx.tool.toolName, ctx.tool.toolNumber, ctx.settings.Tmin,
                               ctx.settings.Tmax);
    return 0;
  }
  if (ctx.tool.correctorNumber < ctx.settings.Dmin ||
      ctx.tool.correctorNumber > ctx.settings.Dmax) {
    ReportCorrectorOutOfRange(ctx, name, ctx.tool.toolName, ctx.tool.correctorNumber,
                              ctx.settings.Dmin, ctx.settings.Dmax);
    return 0;
  }
  // Must come before both geometry tests, which read this box, and before DeriveCuttingData, which
  // takes its lowest Z.
  SetToolpathBox(ctx);
  const double* b = ctx.extents.toolpathBox.box.v;
  // The bit of value 2 in WithCtrlZlevel turns the travel check off; the cone check below still
  // runs. The box holds three minima, then three maxima, while CheckMachineLimits wants them
  // paired by axis.
  if ((ctx.settings.WithCtrlZlevel & 2) == 0) {
    const int bits = CheckMachineLimits(ctx, b[0], b[3], b[1], b[4], b[2], b[5]);
    if (bits != 0) {
      char directions[19];
      DirectionText(bits, directions);
      ReportToolpathOutsideMachine(ctx, name, directions);
      return 0;
    }
  }
  // The index is used before CheckConicalInversion tests whether a cylinder is active, so it must
  // be 0 to 2 in every setup.
  const int axis = ctx.derived.cylAxisIndex;
  if (CheckConicalInversion(ctx, b[axis], b[axis + 3]) == 1) {
    ReportToolpathError(ctx, name, ToolpathFault::kConicalInversion);
    return 0;
  }
  return 1;
}

// The cutting data of the toolpath: pass depth, spindle speed, feeds, dwell and deepest Z.
void DeriveCuttingData(ExportContext& ctx) {
  const double minZ = ctx.extents.toolpathBox.box.v[2];
  ctx.tool.passStep = PassStepFor(ctx);

  // The speed is computed over the depth that really cuts: the smallest of the tool's limit, the
  // pass step and the depth in the material.
  double cutDepth = ctx.tool.toolRecord.maxCutDepth;
  if (ctx.tool.passStep < cutDepth) cutDepth = ctx.tool.passStep;
  // The toolpath's lowest Z counts only down to ZF. With ZD 0, ZF -10 and a lowest Z of -8 the
  // depth is 8; with a lowest Z of -15 it is 10.
  const double depthInMaterial =
      std::fabs((minZ > ctx.settings.ZF ? minZ : ctx.settings.ZF) - ctx.settings.ZD);
  if (depthInMaterial < cutDepth) cutDepth = depthInMaterial;

  double speed = ToolSpindleSpeed(ctx.tool.toolRecord, 0.0, cutDepth);
  ctx.tool.spindleMachine = SpindleToMachine(ctx.settings, speed);
  // Must be stored before ToolFeeds runs, since the computed cutting feed is a multiple of this
  // speed.
  ctx.tool.spindleSpeed = speed;

  const bool colourDefined = ctx.tool.toolColour >= 0;
  double feed = 0.0, secondFeed = 0.0, unused = 0.0, colourDwell = 0.0;
  // One host call serves both switches, so it is made when either is on; feed and dwell are then
  // chosen separately below.
  if (colourDefined && (ctx.settings.UseFfromColor || ctx.settings.UseTempoFromColor)) {
    TenoGetToolColorInfosSlice(ctx.tool.toolColour, 0, &feed, &secondFeed, &unused, &colourDwell);
  }
  if (colourDefined && ctx.settings.UseFfromColor) {
    ColourFeeds(ctx.settings, ctx.tool.toolFeeds, feed, secondFeed);
  } else {
    ToolFeeds(ctx.tool);
  }
  ClampFeeds(ctx.settings, ctx.tool.toolFeeds);

  ctx.tool.dwellValue =
      colourDefined && ctx.settings.UseTempoFromColor ? colourDwell : ctx.settings.Hval;
  // A negative dwell, from the colour or from Hval, means that no dwell is set; zero still counts
  // as set.
  ctx.tool.Hset = ctx.tool.dwellValue >= 0 ? 1 : 0;

  ctx.tool.deepestZ = ctx.settings.ZF > minZ ? ctx.settings.ZF : minZ;
  // QuantizeValue also rounds deepestZ in place, so the host value and the machine value describe
  // the same grid point.
  ctx.tool.deepestZMachine =
      QuantizeValue(&ctx.tool.deepestZ, ctx.settings.XyzVTM[2], ctx.settings.XyzMTI[2]);
}

int FailToolpath(ExportContext& ctx) {
  CloseToolpath(ctx);
  return 0;
}

}  // namespace

int StartToolpath(ExportContext& ctx, Lay* lay) {
  ctx.walk.pcr = TenoGetPcr(lay, ctx.walk.pcrIndex);
  if (ctx.walk.pcr == nullptr) {
    ReportToolpathMissing(ctx, ctx.walk.pcrIndex, ctx.walk.layerIndex);
    ctx.walk.pcrOpen = 0;
    return 0;
  }
  const ToolpathName name = FetchToolpathName(ctx);
  if (TenoOpenPcr(ctx.walk.pcr) == 0) {
    ReportToolpathNotOpened(ctx, name.text);
    ctx.walk.pcrOpen = 0;
    ctx.walk.pcr = nullptr;
    return 0;
  }
  ctx.walk.pcrOpen = 1;

  ctx.tool.toolColour = TenoGetToolColor(ctx.walk.pcr);
  std::memset(ctx.tool.toolColourName, 0, sizeof ctx.tool.toolColourName);
  if (ctx.tool.toolColour >= 0) {
    TenoGetToolColorName(ctx.walk.pcr, ctx.tool.toolColourName, kToolTextSize);
    // Ends the text even if the host filled the whole buffer.
    ctx.tool.toolColourName[kToolTextSize - 1] = '\0';
  } else {
    std::strcpy(ctx.tool.toolColourName, "COL_NOT_DEF");
  }
  std::memset(ctx.tool.toolName, 0, sizeof ctx.tool.toolName);
  TenoGetToolName(ctx.walk.pcr, ctx.tool.toolName, kToolTextSize);
  ctx.tool.toolName[kToolTextSize - 1] = '\0';

  if (OutilGet(ctx.tool.toolName, &ctx.tool.toolRecord) == 0) {
    ReportUnknownTool(ctx, name.text, ctx.tool.toolName);
    return FailToolpath(ctx);
  }
  // The order matters: the check tests the numbers picked here. The occurrence is counted here
  // too, so a toolpath that the check then rejects has still been counted.
  if (SelectToolCopy(ctx) == 0) return FailToolpath(ctx);
  if (CheckToolpathAgainstMachine(ctx, name.text) == 0) return FailToolpath(ctx);
  DeriveCuttingData(ctx);
  return 1;
}

void CloseToolpath(ExportContext& ctx) {
  // Clearing both fields afterwards makes a repeated call do nothing.
  if (ctx.walk.pcr != nullptr && ctx.walk.pcrOpen == 1) TenoClosePcr(ctx.walk.pcr);
  ctx.walk.pcrOpen = 0;
  ctx.walk.pcr = nullptr;
}

int SelectToolCopy(ExportContext& ctx) {
  ctx.tool.toolCopy =
      PickToolCopy(ctx.tool.toolRecord, ctx.settings.Lusictrl != 0, &ctx.tool.toolNumber,
                   &ctx.tool.correctorNumber, &ctx.tool.toolCopyUsed);
  if (ctx.tool.toolCopy < 0) {
    const ToolpathName name = FetchToolpathName(ctx, kToolpathLongNameSize);
    ReportNoUsableToolCopy(ctx, name.text, ctx.tool.toolName);
    return 0;
  }
  // Occurrence: the entry of this tool number counts one more toolpath; a free entry starts it.
  ctx.tool.toolOccurrence = 0;
  // Entries fill from the front, so the first free one ends the search. If the table is full and
  // the number is not in it, the occurrence stays 0.
  for (OccurrenceEntry& entry : ctx.tool.occurrences) {
    if (entry.count <= 0) {
      entry = OccurrenceEntry{ctx.tool.toolNumber, 1};
      ctx.tool.toolOccurrence = 1;
      break;
    }
    if (entry.toolNumber == ctx.tool.toolNumber) {
      ctx.tool.toolOccurrence = ++entry.count;
      break;
    }
  }
  return 1;
}

// A negative copyD means that the corrector follows the tool number: T 7 with D -1 gives corrector
// 7. When -1 is returned the three outputs are left unchanged.
int PickToolCopy(const TOutil& rec, bool lifeControl, int* toolNumber, int* correctorNumber,
                 double* used) {
  int copy = -1;
  // Without life control copy 0 is taken whatever its used length or life.
  if (!lifeControl) {
    copy = 0;
  } else {
    for (int i = 0; i < 10; ++i) {
      // The first copy with a valid number and life left wins; one used for 500 of 500 is already
      // worn out.
      if (rec.copyT[i] >= 0 && rec.copyUsed[i] < rec.copyLife[i]) {
        copy = i;
        break;
      }
    }
    if (copy < 0) return -1;
  }
  *toolNumber = rec.copyT[copy];
  *correctorNumber = rec.copyD[copy] < 0 ? rec.copyT[copy] : rec.copyD[copy];
  *used = rec.copyUsed[copy];
  return copy;
}

int CheckMachineLimits(const ExportContext& ctx, double minX, double maxX, double minY,
                       double maxY, double minZ, double maxZ) {
  const double low[3] = {minX, minY, minZ};
  const double high[3] = {maxX, maxY, maxZ};
  int bits = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const bool carriesAngle = ctx.settings.TypeAxe == 2 && ctx.derived.cylAngleIndex == axis;
    if (carriesAngle) continue;  // a rotary coordinate has no travel limit
    // The tolerance keeps rounding noise at the limit from being reported. Each axis owns two
    // bits: a box too low in X and too high in Z gives 1 + 32 = 33.
    if (low[axis] < ctx.settings.DimMachine[axis] - kLimitTolerance) bits |= 1 << (2 * axis);
    if (high[axis] > ctx.settings.DimMachine[axis + 3] + kLimitTolerance) {
      bits |= 1 << (2 * axis + 1);
    }
  }
  return bits;
}

// The radius changes linearly along the axis, so testing both ends covers everything between. With
// CylD1 40, CylP1 0 and slope -0.1, position 250 gives 20 - 25 = -5 and the result 1.
int CheckConicalInversion(const ExportContext& ctx, double low, double high) {
  if (!ctx.derived.cylWrapOn || !ctx.derived.cylInterpolated) return 0;
  const double radiusAtLow =
      ctx.settings.CylD1 * 0.5 + (low - ctx.settings.CylP1) * ctx.derived.cylRadiusSlope;
  const double radiusAtHigh =
      ctx.settings.CylD1 * 0.5 + (high - ctx.settings.CylP1) * ctx.derived.cylRadiusSlope;
  return radiusAtLow <= 0 || radiusAtHigh <= 0 ? 1 : 0;
}

double MeanToolDiameter(const TOutil& rec, double from, double to) {
  double sum = 0.0;
  // Both ends are sampled, hence eleven values: a constant radius of 3 sums to 33 and returns 6.
  for (int k = 0; k <= 10; ++k) sum += OutilGetR(&rec, from + k * (to - from) * 0.1);
  // At least a tiny diameter, so that the speed formula never divides by zero (nor by NaN).
  if (!(sum > 0.00001)) sum = 0.00001;
  return sum * 2.0 / 11.0;
}

double ToolSpindleSpeed(const TOutil& rec, double from, double to) {
  // The nominal speed is returned as it stands; speedMin and speedMax bound only the computed one.
  if (!toolCalcSwitches.ScalcAuto) return rec.speedNominal;
  const double speed = rec.cuttingSpeed / (MeanToolDiameter(rec, from, to) * std::numbers::pi);
  if (speed > rec.speedMax) return rec.speedMax;
  if (speed < rec.speedMin) return rec.speedMin;
  return speed;
}

// Two teeth at 0.05 per tooth and speed 10000 give a cutting feed of 1000, then held within the
// record's own limits. The profile's limits, and F4, follow in ClampFeeds.
void ToolFeeds(ToolpathTool& tool) {
  const TOutil& rec = tool.toolRecord;
  double cut = rec.feedCut;
  if (toolCalcSwitches.FcalcAuto) {
    cut = rec.teeth * rec.feedPerTooth * tool.spindleSpeed;
    if (cut > rec.feedMax) {
      cut = rec.feedMax;
    } else if (cut < rec.feedMin) {
      cut = rec.feedMin;
    }
  }
  tool.toolFeeds[0].value = cut;
  tool.toolFeeds[1].value = rec.feedSecond;
  tool.toolFeeds[2].value = rec.feedPlunge;
  tool.toolFeeds[3].value = rec.feedFast;
}

void ColourFeeds(const Settings& settings, ToolFeed feeds[5], double a, double b) {
  feeds[0].value = a;
  // The colour has only two feeds, so b serves both F1 and F2, which ClampFeeds then holds to
  // different limits.
  feeds[1].value = b;
  feeds[2].value = b;
  feeds[3].value = settings.Frmax;
}

void ClampFeeds(const Settings& settings, ToolFeed f[5]) {
  f[0].value = Clamp(f[0].value, settings.Fmin, settings.Fmax);
  f[1].value = Clamp(f[1].value, settings.Fmin, settings.Fmax);
  f[2].value = Clamp(f[2].value, settings.Fzmin, settings.Fzmax);
  f[3].value = Clamp(f[3].value, settings.Frmin, settings.Frmax);
  // F4 starts from the already clamped F3, so the order counts: F3 5000 with Frmax 4000 and Fzrmax
  // 3000 gives F4 3000. F2 and F4 use the Z factor FZtoMac below.
  f[4].value = Clamp(f[3].value, settings.Fzrmin, settings.Fzrmax);
  f[0].machine = f[0].value * settings.FtoMac;
  f[1].machine = f[1].value * settings.FtoMac;
  f[2].machine = f[2].value * settings.FZtoMac;
  f[3].machine = f[3].value * settings.FtoMac;
  f[4].machine = f[4].value * settings.FZtoMac;
}

}  // namespace usipost
