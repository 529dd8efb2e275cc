// Reading the host's path records: classification by type byte, the axis matrix, the direct
// cylindrical mapping and the offsets, into recordPoint and recordCentre.
#pragma once

#include <cstring>

#include "module/context/export_context.h"
#include "module/host/little_endian.h"

namespace usipost {

inline constexpr int kPathEndPointOffset = 1;  // x, y, z of the end point follow the type byte

// What a read of the next path record came to.
enum class RecordRead : int {
  kStop = -1,   // a record the export must stop on (a coordinate that is not finite; reported)
  kEnd = 0,     // the end of the records, or a refused record (reported): the pass ends
  kRecord = 1,  // a record, its type in *type and its points in recordPoint and recordCentre
};

// ReadPathRecord for a record already fetched into ctx.walk.pathRecord and counted.
RecordRead ReadFetchedRecord(ExportContext& ctx, int* type);

// x - x is 0 for a finite x and not a number for an infinity or a not-a-number: one comparison
// for the three coordinates.
inline bool IsFinitePoint(const double p[3]) {
  return (p[0] - p[0]) + (p[1] - p[1]) + (p[2] - p[2]) == 0.0;
}

// No axis matrix, no cylindrical mapping and no offset: every point reaches the moves as read.
inline bool PointsAsRead(const ExportContext& ctx) {
  return (ctx.derived.matAxeOn | ctx.derived.cylDirOn | ctx.derived.xyzOffOn) == 0;
}

// The next record of the toolpath. Counts the records of the current pass in recordsRead; any
// result but kRecord ends the pass and restarts the count. Inline: the common record, a rapid or a line with finite coordinates
// and no mapping of the points, is read on the depth passes' own path; every other record goes
// through ReadFetchedRecord.
inline RecordRead ReadPathRecord(ExportContext& ctx, int* type) {
  if (!TenoGetNextData(ctx.walk.pcr, &ctx.walk.pathRecord)) {
    ctx.walk.recordsRead = 0;
    return RecordRead::kEnd;
  }
  ++ctx.walk.recordsRead;
  const int t = ctx.walk.pathRecord.bytes[0];
  if (t > 1 || !PointsAsRead(ctx)) return ReadFetchedRecord(ctx, type);
  double end[3];
  for (int i = 0; i < 3; ++i) {
    end[i] = ReadLittleEndianDouble(ctx.walk.pathRecord.bytes + kPathEndPointOffset + 8 * i);
  }
  if (!IsFinitePoint(end)) return ReadFetchedRecord(ctx, type);  // which reports it
  *type = t;
  std::memcpy(ctx.walk.recordPoint, end, sizeof end);
  return RecordRead::kRecord;
}
int MapPathRecord(ExportContext& ctx, int* type);
void ApplyAxeMatrix(const DerivedSettings& derived, double p[3]);
int MapCylinderDirect(ExportContext& ctx, double p[3], int isFeed);
void ApplyAxeMatrixBack(const DerivedSettings& derived, double p[3]);

}  // namespace usipost
