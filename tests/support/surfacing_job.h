// A generated zig-zag surfacing job of any size for the in-memory host: rows of lines along X
// over a wavy surface, a half-circle arc at each row end, a rapid at the start of each sheet.
// Cut in three depth passes (ZI 0.01 from 0 to -0.03) it meets every clipping case.
#pragma once

#include <cmath>

#include "reference_host/memory_host.h"

namespace usipost::testing {

// Surfacing geometry in host units (metres): rows of kRowRecords records 0.1 m long and 0.4 mm
// apart; after kSheetRows rows a rapid starts the next sheet over the same area, so that jobs of
// any size stay inside the machine's travel.
inline constexpr int kRowRecords = 200;          // 199 lines, then the arc to the next row
inline constexpr int kSheetRows = 2500;
inline constexpr double kRowLength = 0.1;
inline constexpr double kRowSpacing = 0.0004;
inline constexpr int kDepthPasses = 3;           // ZI 0.01 from ZD 0 down to ZF -0.03

// The surface: two waves along each row between -1 mm and -29 mm, deepest at the row ends, so
// that every pass clips lines entering, leaving and staying below its band.
inline double SurfaceZ(double x) {
  return -0.015 - 0.014 * std::cos(4.0 * 3.141592653589793 * x / kRowLength);
}

// Arcs along a row: a record of the row that is an arc bends away from the straight line in Y,
// on a radius of 5 mm (a sweep of about 0.1 rad over a step of 0.5 mm), to alternate sides.
inline constexpr double kRowArcRadius = 0.005;

// The centre of an arc from x0 to x1 along the row at y, bending to +Y (`left`) or -Y.
inline void RowArcCentre(double x0, double x1, double y, bool left, double centre[3]) {
  const double half = (x1 - x0) / 2.0;
  const double offset = std::sqrt(kRowArcRadius * kRowArcRadius - half * half);
  centre[0] = x0 + half;
  centre[1] = left ? y - offset : y + offset;
  centre[2] = SurfaceZ(x1);
}

// A job of one layer and one toolpath "SURFACE" of `records` path records with tool "TOOL";
// a new sheet starts after `sheetRows` rows, a row has `rowRecords` records (the last one the
// arc to the next row); with `arcEvery` above 0, every arcEvery-th record of a row is an arc
// along the row instead of a line.
inline reference_host::MemJob SurfacingJob(long records, long sheetRows = kSheetRows,
                                    int rowRecords = kRowRecords, int arcEvery = 0) {
  reference_host::MemJob job;
  job.layers.resize(1);
  reference_host::MemToolpath& path = job.layers[0].toolpaths.emplace_back();
  path.name = "SURFACE";
  path.toolName = "TOOL";
  path.records.reserve(static_cast<std::size_t>(records));
  const double step = kRowLength / (rowRecords - 1);
  long row = 0;
  while (static_cast<long>(path.records.size()) < records) {
    const double y = static_cast<double>(row % sheetRows) * kRowSpacing;
    const bool forward = row % 2 == 0;
    if (row % sheetRows == 0) {
      const double x0 = forward ? 0.0 : kRowLength;
      path.records.push_back({0, {x0, y, SurfaceZ(x0)}, {0, 0, 0}});
    }
    for (int k = 1; k < rowRecords && static_cast<long>(path.records.size()) < records; ++k) {
      const double x = forward ? k * step : kRowLength - k * step;
      reference_host::MemRecord& record = path.records.emplace_back();
      record = {1, {x, y, SurfaceZ(x)}, {0, 0, 0}};
      if (arcEvery > 0 && k % arcEvery == 0) {
        const bool left = (k / arcEvery) % 2 == 0;
        const double from = forward ? x - step : x + step;
        record.type = left == forward ? 2 : 3;  // bending to +Y runs clockwise going +X
        RowArcCentre(from, x, y, left, record.centre);
      }
    }
    if (static_cast<long>(path.records.size()) >= records) break;
    // The turn: a half circle to the next row, clockwise at the far end, counter-clockwise back.
    const double x = forward ? kRowLength : 0.0;
    const unsigned char type = forward ? 3 : 2;
    path.records.push_back(
        {type, {x, y + kRowSpacing, SurfaceZ(x)}, {x, y + kRowSpacing / 2, SurfaceZ(x)}});
    ++row;
  }
  reference_host::ComputeExtent(path, path.extent);
  path.extentFromRecords = false;
  job.material[3] = kRowLength;
  job.material[4] = static_cast<double>(sheetRows) * kRowSpacing;
  job.material[2] = -0.03;
  return job;
}

// The machine that cuts it: binary records, one file per toolpath, depth passes of 10 mm from 0
// down to -30 mm, numbered blocks in a short header and trailer.
inline constexpr const char* kSurfacingSection = "Machine";
inline constexpr const char* kSurfacingProfile =
    "[Machine]\n"
    "TyUs=0\n"
    "TyZp=2\n"
    "ZD=0\n"
    "ZI=0.01\n"
    "ZF=-0.03\n"
    "NwithBl=1\n"
    "Nszf=N%d\n"
    "HeadPcrNb=2\n"
    "HeadPcrSz0=p\n"
    "HeadPcrSz1=gtdsm3\n"
    "EndPcrNb=1\n"
    "EndPcrSz0=p0\n";

}  // namespace usipost::testing
