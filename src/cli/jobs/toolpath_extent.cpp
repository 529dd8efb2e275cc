// Toolpath extents from path records, arcs included.
#include "cli/jobs/toolpath_extent.h"

#include <cmath>
#include <cstring>

#include "module/host/little_endian.h"

namespace usipost::cli {
namespace {

void AddPoint(ExtentBuilder& e, double x, double y, double z) {
  const double p[3] = {x, y, z};
  AddPoint(e, p);
}

// Angle a lies on the sweep that starts at `start` (both in [0, 2pi)).
bool OnSweep(double a, double start, double sweep) {
  double along = a - start;
  if (sweep >= 0) {
    if (along < 0) along += 2 * M_PI;
    return along <= sweep;
  }
  if (along > 0) along -= 2 * M_PI;
  return along >= sweep;
}

double Angle(double y, double x) {
  double a = std::atan2(y, x);
  return a < 0 ? a + 2 * M_PI : a;
}

}  // namespace

void AddArcBulges(ExtentBuilder& e, const reference_host::MemRecord& r) {
  const double* c = r.centre;
  double radius = std::hypot(r.end[0] - c[0], r.end[1] - c[1]);
  double start = Angle(e.last[1] - c[1], e.last[0] - c[0]);
  double sweep = Angle(r.end[1] - c[1], r.end[0] - c[0]) - start;
  if (sweep < 0) sweep += 2 * M_PI;
  if (r.type == 2) sweep -= 2 * M_PI;  // clockwise
  for (int k = 0; k < 4; ++k) {
    double a = k * M_PI / 2;
    if (OnSweep(a, start, sweep)) {
      AddPoint(e, c[0] + radius * std::cos(a), c[1] + radius * std::sin(a), r.end[2]);
    }
  }
}

namespace {

// n little-endian doubles from `bytes`.
void ReadDoubles(const unsigned char* bytes, double* v, int n) {
  for (int k = 0; k < n; ++k) v[k] = ReadLittleEndianDouble(bytes + 8 * k);
}

}  // namespace

reference_host::MemRecord RecordFromBytes(const unsigned char* bytes) {
  reference_host::MemRecord r;
  r.type = bytes[0];
  double v[6];
  ReadDoubles(bytes + 1, v, 6);
  for (int i = 0; i < 3; ++i) {
    r.end[i] = v[i];
    r.centre[i] = v[i + 3];
  }
  return r;
}

// Straight moves, nearly every record of a file, only widen the box by their end point; the box
// and the last point stay in locals so that the loop is a few compares per record.
void AddPackedRecords(ExtentBuilder& e, const unsigned char* records, std::size_t count) {
  double box[6], last[3];
  std::memcpy(box, e.box, sizeof box);
  std::memcpy(last, e.last, sizeof last);
  for (std::size_t k = 0; k < count; ++k) {
    const unsigned char* record = records + k * reference_host::kRecordFileRecordSize;
    if (record[0] == 2 || record[0] == 3 || !e.any) {
      std::memcpy(e.box, box, sizeof box);
      std::memcpy(e.last, last, sizeof last);
      AddToExtent(e, RecordFromBytes(record));
      std::memcpy(box, e.box, sizeof box);
      std::memcpy(last, e.last, sizeof last);
      continue;
    }
    ReadDoubles(record + 1, last, 3);
    for (int i = 0; i < 3; ++i) {
      box[i] = last[i] < box[i] ? last[i] : box[i];
      box[i + 3] = last[i] > box[i + 3] ? last[i] : box[i + 3];
    }
  }
  std::memcpy(e.box, box, sizeof box);
  std::memcpy(e.last, last, sizeof last);
}

}  // namespace usipost::cli
