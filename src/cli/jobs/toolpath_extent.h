// The extent of a toolpath as the host computes it from its path records: every end point, and
// for an arc (types 2 and 3) also the points of its circle at 0, 90, 180 and 270 degrees that
// the arc passes, so a toolpath whose arcs bulge past its end points is still boxed whole.
#pragma once

#include <cstddef>

#include "reference_host/memory_host.h"
#include "reference_host/record_file.h"

namespace usipost::cli {

struct ExtentBuilder {
  bool any = false;                    // a record was added
  double box[6] = {0, 0, 0, 0, 0, 0};  // xmin, ymin, zmin, xmax, ymax, zmax
  double last[3] = {0, 0, 0};          // end point of the last record, the next arc's start
};

inline void AddPoint(ExtentBuilder& e, const double p[3]) {
  if (!e.any) {
    for (int i = 0; i < 3; ++i) e.box[i] = e.box[i + 3] = p[i];
    e.any = true;
    return;
  }
  for (int i = 0; i < 3; ++i) {
    e.box[i] = p[i] < e.box[i] ? p[i] : e.box[i];
    e.box[i + 3] = p[i] > e.box[i + 3] ? p[i] : e.box[i + 3];
  }
}

// The points of an arc's circle at 0, 90, 180 and 270 degrees that the arc passes from the last
// end point to its own.
void AddArcBulges(ExtentBuilder& extent, const reference_host::MemRecord& arc);

// Inline: it runs once for every record of an import.
inline void AddToExtent(ExtentBuilder& e, const reference_host::MemRecord& r) {
  const bool arc = (r.type == 2 || r.type == 3) && e.any;
  if (arc && (r.end[0] != e.last[0] || r.end[1] != e.last[1])) AddArcBulges(e, r);
  AddPoint(e, r.end);
  e.last[0] = r.end[0];
  e.last[1] = r.end[1];
  e.last[2] = r.end[2];
}

// The record of bytes 0..48 of a packed host record.
reference_host::MemRecord RecordFromBytes(const unsigned char* bytes);

// AddToExtent for each of `count` packed host records (49 bytes each, as in a record file).
void AddPackedRecords(ExtentBuilder& extent, const unsigned char* records, std::size_t count);

}  // namespace usipost::cli
