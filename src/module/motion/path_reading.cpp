// Reading the host's path records for the depth passes: each record is checked, classified by its
// type byte, and its points are mapped onto the machine axes (axis matrix, direct cylindrical
// mapping) and offset into recordPoint and recordCentre. Runs once per record and depth pass.
#include "module/motion/path_reading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "module/context/toolpath_name.h"
#include "module/host/little_endian.h"
#include "module/motion/axis_matrix.h"
#include "module/output/host_message_senders.h"

namespace usipost {

namespace {

constexpr int kSecondPointOffset = 25;  // x, y, z of the second point (arc centre)
constexpr double kPi = std::numbers::pi;

// How a record is treated, by its type byte.
enum class RecordKind {
  kMapped,      // 0 rapid, 1 line: the end point is mapped and offset
  kWithSecond,  // 2 and 3 arcs, 16: also a second point; refused under either mapping
  kCopied,      // 48, 254, 255: the end point is copied exactly as the host gave it
  kUnknown,     // any other byte: reported as -1, nothing is read
};

constexpr RecordKind ClassifyRecordType(int type) {
  switch (type) {
    case 0: case 1: return RecordKind::kMapped;
    case 2: case 3: case 16: return RecordKind::kWithSecond;
    case 48: case 254: case 255: return RecordKind::kCopied;
    default: return RecordKind::kUnknown;
  }
}

void ReadRecordPoint(const PathRecord& record, int offset, double p[3]) {
  for (int i = 0; i < 3; ++i) p[i] = ReadLittleEndianDouble(record.bytes + offset + 8 * i);
}

// The coordinates a record moves the tool by: the end point `end` (already read) of every mapped
// record and the second point of those that carry one. Copied and unknown records are skipped by
// the depth passes, so their bytes never reach the machine and are not judged.
bool HasFiniteCoordinates(const PathRecord& record, RecordKind kind, const double end[3]) {
  if (kind == RecordKind::kCopied || kind == RecordKind::kUnknown) return true;
  if (!IsFinitePoint(end)) return false;
  if (kind == RecordKind::kWithSecond) {
    double p[3];
    ReadRecordPoint(record, kSecondPointOffset, p);
    if (!IsFinitePoint(p)) return false;
  }
  return true;
}

// A record the mappings cannot take: the host message names the toolpath; the pass ends.
int ReportRefusedRecord(ExportContext& ctx, void (*report)(ExportContext&, const char*)) {
  report(ctx, FetchToolpathName(ctx).text);
  return 0;
}

// The offset shifts machine coordinates, after every mapping. Without one the point is kept
// bit for bit (a negative zero stays negative).
void OffsetPoint(const ExportContext& ctx, const double p[3], double out[3]) {
  if (!ctx.derived.xyzOffOn) {
    std::memcpy(out, p, 3 * sizeof p[0]);
    return;
  }
  for (int i = 0; i < 3; ++i) out[i] = p[i] + ctx.settings.XyzOff[i];
}

// Raw angle of (q, z) measured from +Z towards +q, in (-pi, pi]; r is the radius, positive
// whenever q is not 0. A point on the axis itself (q = z = 0) gives pi.
double RawCylinderAngle(double q, double z, double r) {
  if (q == 0.0) return z > 0.0 ? 0.0 : kPi;
  const double a = std::acos(std::clamp(z / r, -1.0, 1.0));
  return q > 0.0 ? a : -a;
}

// Maps the record in ctx.walk.pathRecord of type byte t and kind `kind`, whose end point `end` has
// been read, into recordPoint and recordCentre.
int MapRecord(ExportContext& ctx, int t, RecordKind kind, double end[3], int* type) {
  if (kind == RecordKind::kUnknown) {
    *type = -1;
    return 1;
  }
  *type = t;
  if (kind == RecordKind::kCopied) {
    std::memcpy(ctx.walk.recordPoint, end, 3 * sizeof end[0]);
    return 1;
  }

  // The second point cannot follow either mapping, so records that carry one are refused.
  const bool hasSecond = kind == RecordKind::kWithSecond;
  if (ctx.derived.matAxeOn) {
    if (hasSecond) return ReportRefusedRecord(ctx, ReportArcThroughAxisFrame);
    ApplyAxeMatrix(ctx.derived, end);
  }
  if (ctx.derived.cylDirOn) {
    if (hasSecond) return ReportRefusedRecord(ctx, ReportArcOntoCylinder);
    if (!MapCylinderDirect(ctx, end, t)) return 0;
    if (ctx.derived.matAxeOn) ApplyAxeMatrixBack(ctx.derived, end);
  }

  OffsetPoint(ctx, end, ctx.walk.recordPoint);
  if (hasSecond) {
    double second[3];
    ReadRecordPoint(ctx.walk.pathRecord, kSecondPointOffset, second);
    OffsetPoint(ctx, second, ctx.walk.recordCentre);
  }
  return 1;
}

// A record with a coordinate that is not a number stops the export; out of the way of the reads.
[[gnu::noinline]] RecordRead ReportNonFiniteRecord(ExportContext& ctx) {
  ReportRecordNotFinite(ctx, FetchToolpathName(ctx).text, ctx.walk.recordsRead);
  ctx.walk.recordsRead = 0;
  return RecordRead::kStop;
}

}  // namespace

// The record is classified and its end point read once, for the check and the mapping.
RecordRead ReadFetchedRecord(ExportContext& ctx, int* type) {
  const int t = ctx.walk.pathRecord.bytes[0];
  const RecordKind kind = ClassifyRecordType(t);
  double end[3];
  ReadRecordPoint(ctx.walk.pathRecord, kPathEndPointOffset, end);
  // Checked before any mapping, so that a bad point never enters the unwrapping state.
  if (!HasFiniteCoordinates(ctx.walk.pathRecord, kind, end)) return ReportNonFiniteRecord(ctx);
  if (kind != RecordKind::kUnknown && PointsAsRead(ctx)) {  // MapRecord's copies, inline
    *type = t;
    std::memcpy(ctx.walk.recordPoint, end, sizeof end);
    if (kind == RecordKind::kWithSecond) {
      ReadRecordPoint(ctx.walk.pathRecord, kSecondPointOffset, ctx.walk.recordCentre);
    }
    return RecordRead::kRecord;
  }
  if (!MapRecord(ctx, t, kind, end, type)) {
    ctx.walk.recordsRead = 0;
    return RecordRead::kEnd;
  }
  return RecordRead::kRecord;
}

int MapPathRecord(ExportContext& ctx, int* type) {
  const int t = ctx.walk.pathRecord.bytes[0];
  double end[3];
  ReadRecordPoint(ctx.walk.pathRecord, kPathEndPointOffset, end);
  return MapRecord(ctx, t, ClassifyRecordType(t), end, type);
}

void ApplyAxeMatrix(const DerivedSettings& derived, double p[3]) {
  double mapped[3];
  TransformPoint(derived.matAxeMatrix, p, mapped);
  std::memcpy(p, mapped, sizeof mapped);
}

int MapCylinderDirect(ExportContext& ctx, double p[3], int isFeed) {
  const int angleIndex = ctx.derived.cylAngleIndex;
  const double q = p[angleIndex];
  const double z = p[2];
  const double r = std::sqrt(q * q + z * z);
  if (0.5 * ctx.settings.CylDirDmin > r) {
    ReportCylinderDiameterTooSmall(ctx, FetchToolpathName(ctx).text, r * 2000.0,
                                   ctx.settings.CylDirDmin * 1000.0);
    return 0;
  }

  const double a = RawCylinderAngle(q, z, r);
  if (isFeed) {
    // A feed move keeps the angle continuous: a step of half a turn or more crosses the seam
    // at +-pi and is taken the other way round. The turn is added against the step's sign; for
    // a raw angle in (-pi, pi] that is the sign of the previous angle, except for the half turn
    // from exactly 0 to pi, which becomes -pi instead of three half turns.
    double d = a - ctx.walk.cylAnglePrev;
    if (std::fabs(d) >= kPi) d += d < 0.0 ? 2.0 * kPi : -2.0 * kPi;
    ctx.walk.cylAngleAccum += d;
  } else {
    ctx.walk.cylAngleAccum = a;  // a rapid move re-anchors the continuous angle
  }
  ctx.walk.cylAnglePrev = a;

  p[angleIndex] = ctx.settings.CylInv ? -ctx.walk.cylAngleAccum : ctx.walk.cylAngleAccum;
  p[2] = ctx.settings.CylDirInter ? -r : r;
  return 1;
}

void ApplyAxeMatrixBack(const DerivedSettings& derived, double p[3]) {
  // The axial position and the radius go back to machine coordinates as if the point stood at
  // angle 0; the angle stays as computed in the axis frame.
  const double angle = p[derived.cylAngleIndex];
  p[derived.cylAngleIndex] = 0.0;
  double back[3];
  TransformPoint(derived.matAxeInverse, p, back);
  p[derived.cylAngleIndex] = angle;
  p[derived.cylAxisIndex] = back[derived.cylAxisIndex];
  p[2] = back[2];
}

}  // namespace usipost
