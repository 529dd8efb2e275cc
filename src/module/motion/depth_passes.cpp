// Depth passes: the toolpath is cut in Z bands from ZD down to ZF, each pass rereading every path
// record and clipping it to its band. Above the band nothing is written (earlier passes cut it),
// below it the tool follows the band's bottom and asks for another pass.
#include "module/motion/depth_passes.h"

#include <cmath>

#include "module/context/toolpath_name.h"
#include "module/motion/arc_motion.h"
#include "module/motion/linear_motion.h"
#include "module/motion/path_reading.h"
#include "module/output/host_message_senders.h"

namespace usipost {
namespace {

enum class Zone { kAbove, kInside, kBelow };

Zone ZoneOf(const ExportContext& ctx, double z) {
  if (z > ctx.walk.passTop) return Zone::kAbove;
  if (z < ctx.walk.passBottom) return Zone::kBelow;
  return Zone::kInside;
}

// Bands that cannot come down to ZF (a step that is not a positive finite depth, one too small
// to move the band, or levels that are not numbers) would run forever, and a step that needs more
// than kMaxDepthPasses passes (a tool or profile depth of a few nanometres) would as good as
// never end: the export stops instead.
constexpr double kMaxDepthPasses = 10000.0;

bool UsableLevels(const ExportContext& ctx) {
  return ctx.tool.passStep > 0.0 && std::isfinite(ctx.tool.passStep) &&
         std::isfinite(ctx.settings.ZD) && std::isfinite(ctx.settings.ZF) &&
         (ctx.settings.ZD - ctx.settings.ZF) / ctx.tool.passStep <= kMaxDepthPasses;
}

int ReportUnusableStep(ExportContext& ctx) {
  const ToolpathName name = FetchToolpathName(ctx);
  ReportDepthPassesEndless(ctx, name.text, ctx.tool.passStep, ctx.settings.ZD, ctx.settings.ZF);
  return 0;
}

// The point at height z on the segment a -> b.
void CrossingAt(const double a[3], const double b[3], double z, double out[3]) {
  out[2] = z;
  InterpolateAtZ(a, b, out);
}

void CopyPoint(const double from[3], double to[3]) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
}

// One feed record (line or arc) from the previous state to its end point E. E is handed to the
// moves as it is, so it holds the quantized point afterwards wherever a move reached it; crossing
// points and the clamped end are copies, taken before any move. A crossing is computed only when
// the record passes that plane (most records stay within one zone). 1, or 0 when a move failed.
int ClipFeedRecord(ExportContext& ctx, int type, Zone from, Zone to, const double prev[3],
                   double E[3]) {
  double Xt[3], Xb[3], Eb[3], C[3];
  if ((from == Zone::kAbove) != (to == Zone::kAbove)) CrossingAt(prev, E, ctx.walk.passTop, Xt);
  if ((from == Zone::kBelow) != (to == Zone::kBelow)) CrossingAt(prev, E, ctx.walk.passBottom, Xb);
  if (to == Zone::kBelow) {
    CopyPoint(E, Eb);
    Eb[2] = ctx.walk.passBottom;
  }
  const bool isArc = type == 2 || type == 3;
  if (isArc) CopyPoint(ctx.walk.recordCentre, C);

  switch (from) {
    case Zone::kAbove:
      if (to == Zone::kAbove) return 1;
      if (MoveRapidTo(ctx, Xt) == 0) return 0;
      if (to == Zone::kInside) return MoveLinear(ctx, E);
      return MoveLinear(ctx, Xb) != 0 && MoveLinear(ctx, Eb) != 0;
    case Zone::kInside:
      if (to == Zone::kAbove) return MoveLinear(ctx, Xt);
      if (to == Zone::kBelow) return MoveLinear(ctx, Xb) != 0 && MoveLinear(ctx, Eb) != 0;
      if (!isArc) return MoveLinearInline(ctx, E);  // the two commonest cases, inline
      C[2] = E[2];
      return MoveArc(ctx, E, C, type);
    case Zone::kBelow:
      if (to == Zone::kAbove) return MoveLinear(ctx, Xb) != 0 && MoveLinear(ctx, Xt) != 0;
      if (to == Zone::kInside) return MoveLinear(ctx, Xb) != 0 && MoveLinear(ctx, E) != 0;
      if (!isArc) return MoveLinearInline(ctx, Eb);
      C[2] = ctx.walk.passBottom;
      return MoveArc(ctx, Eb, C, type);
  }
  return 0;
}

}  // namespace

int RunDepthPasses(ExportContext& ctx) {
  ctx.walk.passBottom = ctx.settings.ZD;
  ctx.walk.cleaningPass = 0;
  if (!UsableLevels(ctx)) return ReportUnusableStep(ctx);
  PassEnd result = PassEnd::kDeeper;
  bool last = false;
  while (result == PassEnd::kDeeper && !last) {
    ctx.walk.passTop = ctx.walk.passBottom;
    ctx.walk.passBottom = ctx.walk.passBottom - ctx.tool.passStep;
    if (ctx.walk.passBottom <= ctx.settings.ZF) {
      last = true;
      ctx.walk.passBottom = ctx.settings.ZF;
      if (ctx.settings.CleaningZ) {
        ctx.walk.passTop = ctx.settings.ZD;  // the cleaning pass spans the whole depth
        ctx.walk.cleaningPass = 1;
      }
    } else if (!(ctx.walk.passBottom < ctx.walk.passTop)) {
      return ReportUnusableStep(ctx);  // a step too small to move the band
    }
    if (TenoRewindPcr(ctx.walk.pcr) == 0) {
      const ToolpathName name = FetchToolpathName(ctx);
      ReportToolpathError(ctx, name.text, ToolpathFault::kCannotRewind);
      return 0;
    }
    result = ClipPass(ctx);
  }
  return result == PassEnd::kFailed ? 0 : 1;
}

PassEnd ClipPass(ExportContext& ctx) {
  double prev[3];
  CopyPoint(ctx.modal.lastHostPoint, prev);
  Zone state = ZoneOf(ctx, prev[2]);
  bool deeper = false;

  for (;;) {
    int type = 0;
    const RecordRead read = ReadPathRecord(ctx, &type);
    if (read == RecordRead::kEnd) break;
    if (read == RecordRead::kStop) return PassEnd::kFailed;  // already reported
    // The moves write the quantized point back into the record's own point, which nothing reads
    // after this record: no copy on the way from the host's bytes to the moves.
    double* const E = ctx.walk.recordPoint;
    const Zone zone = ZoneOf(ctx, E[2]);

    if (type == 0) {
      CopyPoint(E, prev);  // the raw point, before the move quantizes E
      if (zone == Zone::kBelow) {
        E[2] = ctx.walk.passBottom;
        deeper = true;
      }
      if (zone != Zone::kAbove && MoveRapidTo(ctx, E) == 0) return PassEnd::kFailed;
      state = zone;
    } else if (type == 1 || type == 2 || type == 3) {
      if (ClipFeedRecord(ctx, type, state, zone, prev, E) == 0) return PassEnd::kFailed;
      if (zone == Zone::kBelow) deeper = true;
      state = zone;
      CopyPoint(E, prev);
    } else {
      ReportRecordSkipped(ctx, type);
    }
  }
  return deeper ? PassEnd::kDeeper : PassEnd::kDone;
}

void InterpolateAtZ(const double a[3], const double b[3], double out[3]) {
  const double dz = b[2] - a[2];
  // The two points lie on different sides of the plane; should rounding have brought them onto
  // one height, the end point is the crossing rather than a division by zero.
  const double t = dz != 0.0 ? (out[2] - a[2]) / dz : 1.0;
  out[0] = a[0] + t * (b[0] - a[0]);
  out[1] = a[1] + t * (b[1] - a[1]);
}

}  // namespace usipost
