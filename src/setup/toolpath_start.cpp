// The start of a toolpath: open it, read its tool and pick the copy, check tool and corrector
// numbers, the toolpath's box against the machine travel and the cone of the cylinder, then derive
// the pass depth, spindle speed, five feeds, dwell and the deepest Z that the passes and the
// block templates use. CloseToolpath closes it again.
#include "setup/toolpath_start.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "driver/host_message_senders.h"
#include "motion/linear_motion.h"
#include "profile/context_setup.h"
#include "setup/extents.h"

namespace usipost {
namespace {

constexpr int kPcrNameSize = 64;       // toolpath name in messages
constexpr int kPcrNameLongSize = 260;  // toolpath name of the "no usable copy" message
// Slack on both travel limits, so that a coordinate that misses a limit only by floating-point
// rounding is not reported.
constexpr double kLimitTolerance = 1e-6;

// Returned by value, so the text stays usable after the toolpath is closed. The buffer has the
// longer of the two name sizes and serves both.
struct PcrName {
  char text[kPcrNameLongSize];
};

// `size` must lie between 1 and kPcrNameLongSize, because the terminator is forced into byte size
// - 1. The buffer starts zeroed, so the name is empty if the host writes nothing.
PcrName ReadPcrName(Pcr* pcr, int size) {
  PcrName name{};
  TenoGetPcrName(pcr, name.text, size);
  name.text[size - 1] = '\0';
  return name;
}

// "X- X+ Y- Y+ Z- Z+ " with the label of every clear bit blanked (label of bit k at 3k).
void DirectionText(int bits, char text[19]) {
  // The 19 bytes are 18 characters and the terminator. Labels are blanked rather than removed, so
  // each keeps its column: bits 33 (0 and 5) leave "X-" at the start and "Z+" at 15.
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

double PassStepFor(const ExportContext& ctx) {
  const double toolDepth = ctx.toolRecord.maxCutDepth;
  switch (ctx.TyZp) {
    case 0: return std::fabs(ctx.ZD - ctx.ZF) + 0.0001;  // one pass over the whole depth
    case 1: return toolDepth;
    case 2: return ctx.ZI;
    default: return toolDepth < ctx.ZI ? toolDepth : ctx.ZI;
  }
}

// The box of the current toolpath. When the host cannot give it, the previous toolpath's box
// stays; before any toolpath box was known, the job's box stands in.
void SetToolpathBox(ExportContext& ctx) {
  ExtentBox box;
  if (ToolpathExtents(ctx, nullptr, &box) != 0) {
    SetExtentForms(ctx, box, &ctx.toolpathBox);
    ctx.toolpathBoxKnown = 1;
  } else if (ctx.toolpathBoxKnown == 0) {
    SetExtentForms(ctx, ctx.jobBox.box, &ctx.toolpathBox);
  }
}

// Tool and corrector numbers and the toolpath's geometry must suit the machine: 1, or 0 after
// the message.
int CheckToolpathAgainstMachine(ExportContext& ctx, const char* name) {
  if (ctx.toolNumber < ctx.Tmin || ctx.toolNumber > ctx.Tmax) {
    ReportToolNumberOutOfRange(ctx, name, ctx.toolName, ctx.toolNumber, ctx.Tmin, ctx.Tmax);
    return 0;
  }
  if (ctx.correctorNumber < ctx.Dmin || ctx.correctorNumber > ctx.Dmax) {
    ReportCorrectorOutOfRange(ctx, name, ctx.toolName, ctx.correctorNumber, ctx.Dmin, ctx.Dmax);
    return 0;
  }
  SetToolpathBox(ctx);
  const double* b = ctx.toolpathBox.box.v;
  if ((ctx.WithCtrlZlevel & 2) == 0) {
    const int bits = CheckMachineLimits(ctx, b[0], b[3], b[1], b[4], b[2], b[5]);
    if (bits != 0) {
      char directions[19];
      DirectionText(bits, directions);
      ReportToolpathOutsideMachine(ctx, name, directions);
      return 0;
    }
  }
  const int axis = ctx.cylAxisIndex;
  if (CheckConicalInversion(ctx, b[axis], b[axis + 3]) == 1) {
    ReportToolpathError(ctx, name, ToolpathFault::kConicalInversion);
    return 0;
  }
  return 1;
}

// The cutting data of the toolpath: pass depth, spindle speed, feeds, dwell and deepest Z.
void DeriveCuttingData(ExportContext& ctx) {
  const double minZ = ctx.toolpathBox.box.v[2];
  ctx.passStep = PassStepFor(ctx);

  double cutDepth = ctx.toolRecord.maxCutDepth;
  if (ctx.passStep < cutDepth) cutDepth = ctx.passStep;
  const double depthInMaterial = std::fabs((minZ > ctx.ZF ? minZ : ctx.ZF) - ctx.ZD);
  if (depthInMaterial < cutDepth) cutDepth = depthInMaterial;

  double speed = ToolSpindleSpeed(ctx.toolRecord, 0.0, cutDepth);
  ctx.spindleMachine = SpindleToMachine(ctx, speed);
  ctx.spindleSpeed = speed;

  const bool colourDefined = ctx.toolColour >= 0;
  double feed = 0.0, secondFeed = 0.0, unused = 0.0, colourDwell = 0.0;
  if (colourDefined && (ctx.UseFfromColor || ctx.UseTempoFromColor)) {
    TenoGetToolColorInfosSlice(ctx.toolColour, 0, &feed, &secondFeed, &unused, &colourDwell);
  }
  if (colourDefined && ctx.UseFfromColor) {
    ColourFeeds(ctx, feed, secondFeed);
  } else {
    ToolFeeds(ctx);
  }
  ClampFeeds(ctx);

  ctx.dwellValue = colourDefined && ctx.UseTempoFromColor ? colourDwell : ctx.Hval;
  ctx.Hset = ctx.dwellValue >= 0 ? 1 : 0;

  ctx.deepestZ = ctx.ZF > minZ ? ctx.ZF : minZ;
  ctx.deepestZMachine = QuantizeValue(&ctx.deepestZ, ctx.XyzVTM[2], ctx.XyzMTI[2]);
}

// Send the failure message before calling this: closing clears ctx.walk.pcr, which SelectToolCopy
// still needs to read the name for its message.
int FailToolpath(ExportContext& ctx) {
  CloseToolpath(ctx);
  return 0;
}

}  // namespace

int StartToolpath(ExportContext& ctx, Lay* lay) {
  ctx.pcr = TenoGetPcr(lay, ctx.pcrIndex);
  if (ctx.pcr == nullptr) {
    ReportToolpathMissing(ctx, ctx.pcrIndex, ctx.layerIndex);
    ctx.pcrOpen = 0;
    return 0;
  }
  const PcrName name = ReadPcrName(ctx.pcr, kPcrNameSize);
  if (TenoOpenPcr(ctx.pcr) == 0) {
    ReportToolpathNotOpened(ctx, name.text);
    ctx.pcrOpen = 0;
    ctx.pcr = nullptr;
    return 0;
  }
  ctx.pcrOpen = 1;

  ctx.toolColour = TenoGetToolColor(ctx.pcr);
  std::memset(ctx.toolColourName, 0, sizeof ctx.toolColourName);
  if (ctx.toolColour >= 0) {
    TenoGetToolColorName(ctx.pcr, ctx.toolColourName, kToolTextSize);
    ctx.toolColourName[kToolTextSize - 1] = '\0';
  } else {
    std::strcpy(ctx.toolColourName, "COL_NOT_DEF");
  }
  std::memset(ctx.toolName, 0, sizeof ctx.toolName);
  TenoGetToolName(ctx.pcr, ctx.toolName, kToolTextSize);
  ctx.toolName[kToolTextSize - 1] = '\0';

  if (OutilGet(ctx.toolName, &ctx.toolRecord) == 0) {
    ReportUnknownTool(ctx, name.text, ctx.toolName);
    return FailToolpath(ctx);
  }
  if (SelectToolCopy(ctx) == 0) return FailToolpath(ctx);
  if (CheckToolpathAgainstMachine(ctx, name.text) == 0) return FailToolpath(ctx);
  DeriveCuttingData(ctx);
  return 1;
}

void CloseToolpath(ExportContext& ctx) {
  if (ctx.pcr != nullptr && ctx.pcrOpen == 1) TenoClosePcr(ctx.pcr);
  ctx.pcrOpen = 0;
  ctx.pcr = nullptr;
}

int SelectToolCopy(ExportContext& ctx) {
  ctx.toolCopy = PickToolCopy(ctx.toolRecord, ctx.Lusictrl != 0, &ctx.toolNumber,
                              &ctx.correctorNumber, &ctx.toolCopyUsed);
  if (ctx.toolCopy < 0) {
    const PcrName name = ReadPcrName(ctx.pcr, kPcrNameLongSize);
    ReportNoUsableToolCopy(ctx, name.text, ctx.toolName);
    return 0;
  }
  // Occurrence: the entry of this tool number counts one more toolpath; a free entry starts it.
  ctx.toolOccurrence = 0;
  for (OccurrenceEntry& entry : ctx.occurrences) {
    if (entry.count <= 0) {
      entry = OccurrenceEntry{ctx.toolNumber, 1};
      ctx.toolOccurrence = 1;
      break;
    }
    if (entry.toolNumber == ctx.toolNumber) {
      ctx.toolOccurrence = ++entry.count;
      break;
    }
  }
  return 1;
}

// Without life control, copy 0 is taken whatever its wear. A negative D makes the corrector number
// equal to the T number. On -1 the three outputs are left untouched.
int PickToolCopy(const TOutil& rec, bool lifeControl, int* toolNumber, int* correctorNumber,
                 double* used) {
  int copy = -1;
  if (!lifeControl) {
    copy = 0;
  } else {
    // The first copy with a T number and length left wins; used equal to life counts as worn. With
    // lives 100 and 100 and used lengths 100 and 40, copy 1 is picked.
    for (int i = 0; i < 10; ++i) {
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
    const bool carriesAngle = ctx.TypeAxe == 2 && ctx.cylAngleIndex == axis;
    if (carriesAngle) continue;  // a rotary coordinate has no travel limit
    if (low[axis] < ctx.DimMachine[axis] - kLimitTolerance) bits |= 1 << (2 * axis);
    if (high[axis] > ctx.DimMachine[axis + 3] + kLimitTolerance) bits |= 1 << (2 * axis + 1);
  }
  return bits;
}

int CheckConicalInversion(const ExportContext& ctx, double low, double high) {
  if (!ctx.cylWrapOn || !ctx.cylInterpolated) return 0;
  const double radiusAtLow = ctx.CylD1 * 0.5 + (low - ctx.CylP1) * ctx.cylRadiusSlope;
  const double radiusAtHigh = ctx.CylD1 * 0.5 + (high - ctx.CylP1) * ctx.cylRadiusSlope;
  return radiusAtLow <= 0 || radiusAtHigh <= 0 ? 1 : 0;
}

double MeanToolDiameter(const TOutil& rec, double from, double to) {
  double sum = 0.0;
  // Eleven samples, both ends included. A constant radius of 3 sums to 33, which the return line
  // turns into diameter 6.
  for (int k = 0; k <= 10; ++k) sum += OutilGetR(&rec, from + k * (to - from) * 0.1);
  // At least a tiny diameter, so that the speed formula never divides by zero (nor by NaN).
  if (!(sum > 0.00001)) sum = 0.00001;
  return sum * 2.0 / 11.0;
}

double ToolSpindleSpeed(const TOutil& rec, double from, double to) {
  // The nominal speed is returned as it stands; speedMin and speedMax bound only the computed
  // speed.
  if (!toolCalcSwitches.ScalcAuto) return rec.speedNominal;
  const double speed = rec.cuttingSpeed / (MeanToolDiameter(rec, from, to) * std::numbers::pi);
  if (speed > rec.speedMax) return rec.speedMax;
  if (speed < rec.speedMin) return rec.speedMin;
  return speed;
}

void ToolFeeds(ExportContext& ctx) {
  const TOutil& rec = ctx.toolRecord;
  double cut = rec.feedCut;
  if (toolCalcSwitches.FcalcAuto) {
    cut = rec.teeth * rec.feedPerTooth * ctx.spindleSpeed;
    if (cut > rec.feedMax) {
      cut = rec.feedMax;
    } else if (cut < rec.feedMin) {
      cut = rec.feedMin;
    }
  }
  ctx.toolFeeds[0].value = cut;
  ctx.toolFeeds[1].value = rec.feedSecond;
  ctx.toolFeeds[2].value = rec.feedPlunge;
  ctx.toolFeeds[3].value = rec.feedFast;
}

void ColourFeeds(ExportContext& ctx, double a, double b) {
  ctx.toolFeeds[0].value = a;
  ctx.toolFeeds[1].value = b;
  ctx.toolFeeds[2].value = b;
  ctx.toolFeeds[3].value = ctx.Frmax;
}

void ClampFeeds(ExportContext& ctx) {
  ToolFeed* f = ctx.toolFeeds;
  f[0].value = Clamp(f[0].value, ctx.Fmin, ctx.Fmax);
  f[1].value = Clamp(f[1].value, ctx.Fmin, ctx.Fmax);
  f[2].value = Clamp(f[2].value, ctx.Fzmin, ctx.Fzmax);
  f[3].value = Clamp(f[3].value, ctx.Frmin, ctx.Frmax);
  f[4].value = Clamp(f[3].value, ctx.Fzrmin, ctx.Fzrmax);
  f[0].machine = f[0].value * ctx.FtoMac;
  f[1].machine = f[1].value * ctx.FtoMac;
  f[2].machine = f[2].value * ctx.FZtoMac;
  f[3].machine = f[3].value * ctx.FtoMac;
  f[4].machine = f[4].value * ctx.FZtoMac;
}

}  // namespace usipost
