// Toolpath extents from path records, arcs included.
#include "cli/toolpath_extent.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace usipost::cli {
namespace {

// Packs loose coordinates for the array overload, so arc points enter the extents the same way as
// other points.
void AddPoint(ExtentBuilder& e, double x, double y, double z) {
  const double p[3] = {x, y, z};
  AddPoint(e, p);
}

// Angle a lies on the sweep that starts at `start` (both in [0, 2pi)).
bool OnSweep(double a, double start, double sweep) {
  double along = a - start;
  if (sweep >= 0) {
    // Turns the offset forward into [0, 2pi): with start 270 and sweep 180 degrees, angle 0 gives
    // -270, then 90, which lies on the sweep.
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

// An arc can reach past its end points only at 0, 90, 180 or 270 degrees from the centre, so only
// those four are tested. `e.last` must still be the arc's start; the end point itself is not added
// here.
void AddArcBulges(ExtentBuilder& e, const memhost::MemRecord& r) {
  const double* c = r.centre;
  double radius = std::hypot(r.end[0] - c[0], r.end[1] - c[1]);
  double start = Angle(e.last[1] - c[1], e.last[0] - c[0]);
  double sweep = Angle(r.end[1] - c[1], r.end[0] - c[0]) - start;
  if (sweep < 0) sweep += 2 * M_PI;
  // From 90 to 0 degrees the counter-clockwise sweep is 270; subtracting 360 leaves the clockwise
  // -90.
  if (r.type == 2) sweep -= 2 * M_PI;  // clockwise
  for (int k = 0; k < 4; ++k) {
    double a = k * M_PI / 2;
    if (OnSweep(a, start, sweep)) {
      AddPoint(e, c[0] + radius * std::cos(a), c[1] + radius * std::sin(a), r.end[2]);
    }
  }
}

// Needs 49 readable bytes: the type, then six little-endian doubles, end point before centre. They
// start at offset 1, so they are copied out rather than read through a double pointer.
memhost::MemRecord RecordFromBytes(const unsigned char* bytes) {
  memhost::MemRecord r;
  r.type = bytes[0];
  double v[6];
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(v, bytes + 1, sizeof v);  // read once per record of a record file
  } else {
    for (int k = 0; k < 6; ++k) {
      std::uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(bytes[1 + 8 * k + i]) << (8 * i);
      std::memcpy(&v[k], &bits, sizeof bits);
    }
  }
  for (int i = 0; i < 3; ++i) {
    r.end[i] = v[i];
    r.centre[i] = v[i + 3];
  }
  return r;
}

}  // namespace usipost::cli
