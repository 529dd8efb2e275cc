// Arc moves: the quantized centre words, the arc's geometry, the choice between an arc record
// (30 or 40), a chain of feed segments within the chord tolerance, and a single straight move
// when the sweep is beyond the limit.
#include "module/motion/arc_motion.h"

#include <cmath>
#include <cstdint>

#include "module/blocks/machine_record.h"
#include "module/blocks/record_codes.h"
#include "module/motion/linear_motion.h"
#include "module/output/host_message_senders.h"

namespace usipost {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kMaxSweep = 4.7;                    // radians; larger arcs become one line
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kMaxSweepDegrees = 269.2901637114869;
// Upper bound of the segments of one arc, so that a zero or vanishing chord tolerance cannot
// produce an endless chain (or an out-of-range count).
constexpr double kMaxSegments = 1000000.0;

double AngleAround(const double centre[3], const double p[3]) {
  const double angle = std::atan2(p[1] - centre[1], p[0] - centre[0]);
  return angle < 0.0 ? angle + kTwoPi : angle;
}

// The shortest length that moves the tool by one increment of the grid in the arc's plane. On
// the cylinder the angle's increment is a length only on the surface: taken at the smallest
// radius the arc reaches, so that the estimate never runs long.
double GridStep(const ExportContext& ctx, const double centre[3], double radius) {
  if (!ctx.derived.cylWrapOn) {
    return std::fmin(ctx.derived.xyzIncrement[0], ctx.derived.xyzIncrement[1]);
  }
  const int a = ctx.derived.cylAxisIndex;
  const int l = ctx.derived.cylAngleIndex;
  const double surface = ctx.settings.CylD1 * 0.5 +
                         (centre[a] - ctx.settings.CylP1) * ctx.derived.cylRadiusSlope -
                         std::fabs(ctx.derived.cylRadiusSlope) * radius;
  return std::fmin(ctx.derived.xyzIncrement[a], ctx.derived.xyzIncrement[l] * surface);
}

// A segment shorter than one increment of the grid lands on a point already written, so no arc
// needs more segments than its length holds increments; without this, a chord tolerance of zero
// asks every arc for the most segments any arc may take.
int SegmentsOnGrid(const ExportContext& ctx, const double centre[3], const ArcShape* shape,
                   int count) {
  const double step = GridStep(ctx, centre, shape->radius);
  if (!(step > 0.0)) return count;
  const double n = std::ceil(shape->length / step);
  return n < count ? static_cast<int>(n) : count;
}

double StartRadius(const double start[3], const double centre[3]) {
  return std::hypot(start[0] - centre[0], start[1] - centre[1]);
}

void RestoreMachinePos(ExportContext& ctx, const double saved[3]) {
  for (int i = 0; i < 3; ++i) ctx.modal.machinePos[i] = saved[i];
}

}  // namespace

int QuantizeArc(ExportContext& ctx, double centre[3], double end[3]) {
  int mask = 0;
  for (int i = 0; i < 3; ++i) {
    const double n = std::floor(ctx.derived.ijkScale[i] * centre[i] + 0.5) / ctx.settings.IjkMTI[i];
    if (n != ctx.modal.centrePos[i]) {
      ctx.modal.centrePos[i] = n;
      ctx.modal.centreChanged[i] = 1;
      mask |= 8 << i;
    } else {
      ctx.modal.centreChanged[i] = 0;
    }
    // Against the arc's start.
    ctx.modal.centreRel[i] = ctx.modal.centrePos[i] - ctx.modal.machinePos[i];
    centre[i] = ctx.modal.centrePos[i] / ctx.settings.IjkVTM[i];
  }
  for (int i = 0; i < 3; ++i) {
    mask |= QuantizeAxis(ctx, i, end[i]);
    end[i] = ctx.modal.machinePos[i] / ctx.settings.XyzVTM[i];
  }
  return mask;
}

int ArcGeometry(const double start[3], const double end[3], const double centre[3], int type,
                ArcShape* shape, double* startRadius) {
  shape->radius = std::hypot(end[0] - centre[0], end[1] - centre[1]);
  if (startRadius != nullptr) *startRadius = StartRadius(start, centre);
  shape->startAngle = AngleAround(centre, start);
  if (end[0] == start[0] && end[1] == start[1]) {
    shape->endAngle = shape->startAngle;
    shape->sweep = 0.0;
    shape->length = 0.0;
    return 1;
  }
  shape->endAngle = AngleAround(centre, end);
  double sweep = shape->endAngle - shape->startAngle;
  if (sweep < 0.0) sweep += kTwoPi;         // counter-clockwise, [0, 2pi)
  if ((type & 1) == 0) sweep -= kTwoPi;     // type 2 runs clockwise, [-2pi, 0)
  shape->sweep = sweep;
  shape->length = std::fabs(sweep) * shape->radius;
  return 0;
}

double SegmentCount(double radius, double sweep, double AVM, double AVMA, double AF, int* count) {
  if (2.0 * AF >= radius) {
    *count = 1;
    return sweep;
  }
  double chord = 2.0 * std::sqrt(std::fabs(AF * (2.0 * radius - AF)));
  if (chord < AVM) chord = AVM;
  if (chord > AVMA) chord = AVMA;
  if (chord > 2.0 * radius) {  // no angle has that chord: one straight move
    *count = 0;
    return sweep;
  }
  double n = std::ceil(std::fabs(sweep) / (2.0 * std::asin(chord / (2.0 * radius))));
  if (!(n >= 0.0)) n = 0.0;  // no sweep over no chord, or a nonsense negative chord
  if (n > kMaxSegments) n = kMaxSegments;
  *count = static_cast<int>(n);
  return *count > 0 ? sweep / *count : sweep;
}

int SegmentArc(ExportContext& ctx, double end[3], double centre[3], const ArcShape* shape) {
  int count = 0;
  double step = SegmentCount(shape->radius, shape->sweep, ctx.settings.AVM, ctx.settings.AVMA,
                             ctx.settings.AF, &count);
  const int resolved = SegmentsOnGrid(ctx, centre, shape, count);
  if (resolved < count) {
    count = resolved;
    step = count > 0 ? shape->sweep / count : shape->sweep;
  }
  for (int k = 1; k < count; ++k) {
    const double angle = shape->startAngle + k * step;
    double point[3] = {centre[0] + shape->radius * std::cos(angle),
                       centre[1] + shape->radius * std::sin(angle), end[2]};
    if (!MoveLinear(ctx, point)) return 0;
  }
  return MoveLinear(ctx, end);
}

int MoveArc(ExportContext& ctx, double end[3], double centre[3], int type) {
  // 1. Quantize centre and end; an end on the start in X and Y is no move at all.
  const double start[3] = {ctx.modal.machinePos[0], ctx.modal.machinePos[1],
                           ctx.modal.machinePos[2]};
  const int mask = QuantizeArc(ctx, centre, end);
  if ((mask & 3) == 0) {
    for (int i = 0; i < 3; ++i) ctx.modal.lastHostPoint[i] = end[i];
    return 1;
  }

  // The start's own radius matters only when the end is moved onto the start circle.
  ArcShape shape;
  ArcGeometry(ctx.modal.lastHostPoint, end, centre, type, &shape, nullptr);

  // 2. Beyond the sweep limit (tested before every other condition): one straight feed move.
  if (!std::isfinite(shape.sweep) || std::fabs(shape.sweep) > kMaxSweep) {
    RestoreMachinePos(ctx, start);
    ReportArcSweepTooLarge(ctx, shape.sweep * kDegreesPerRadian, kMaxSweepDegrees);
    return MoveLinear(ctx, end);
  }

  // 3. Arcs the machine cannot take as arcs go out as segments.
  const bool asArc = !ctx.settings.VTA && ctx.settings.RayMin < shape.radius &&
                     shape.radius < ctx.settings.RayMax && shape.length > ctx.settings.RcurvMin &&
                     std::fabs(shape.sweep) >= ctx.settings.AsomMin;
  if (!asArc) {
    RestoreMachinePos(ctx, start);
    return SegmentArc(ctx, end, centre, &shape);
  }

  // 4. The sweep word, and with AEA the end moved onto the start circle at the quantized sweep.
  ctx.modal.arcSweepDue = shape.sweep;
  ctx.modal.arcAngleDue = 1;
  if (ctx.settings.AEA) {
    ctx.modal.arcAngle =
        QuantizeValue(&shape.sweep, ctx.settings.AngToMac, ctx.settings.AngMacToIncr);
    ctx.modal.arcAngleDue = 0;
    const double startRadius = StartRadius(ctx.modal.lastHostPoint, centre);
    const double angle = shape.startAngle + shape.sweep;
    end[0] = centre[0] + startRadius * std::cos(angle);
    end[1] = centre[1] + startRadius * std::sin(angle);
    for (int i = 0; i < 2; ++i) {
      const double r = QuantizeValue(&end[i], ctx.settings.XyzVTM[i], ctx.settings.XyzMTI[i]);
      if (r != ctx.modal.machinePos[i]) {
        ctx.modal.machineDelta[i] += r - ctx.modal.machinePos[i];
        ctx.modal.machinePos[i] = r;
      }
    }
  }

  // 5. The arc record.
  const std::uint8_t code = (type & 1) ? kArcOtherRecord : kArcRecord;
  const MachineRecord rec{
      code, {ctx.modal.machinePos[0], ctx.modal.machinePos[1], ctx.modal.machinePos[2]}};
  if (!WriteMachineRecord(ctx, rec)) return 0;
  SettleFeedLength(ctx.tool);
  ctx.tool.feedLength += shape.length;
  for (int i = 0; i < 3; ++i) ctx.modal.lastHostPoint[i] = end[i];
  return 1;
}

}  // namespace usipost
