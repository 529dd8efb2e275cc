// The reference host's job and tool model: path records as the host serialises them, toolpath
// extents computed from the records, the radius model of the tool database and a ready tool.
#include <bit>
#include <cstdint>
#include <cstring>

#include "module/host/little_endian.h"
#include "reference_host/memory_host.h"

namespace usipost::reference_host {

// Lays out 49 bytes: the type at 0, the end point at 1 to 24 and the centre at 25 to 48. Both
// branches must give the same bytes, whatever the machine's byte order.
void SerialisePathRecord(const MemRecord& record, PathRecord* out) {
  out->bytes[0] = record.type;
  if constexpr (std::endian::native == std::endian::little) {
    // The doubles are already in the record's byte order: two block copies, as a host would.
    static_assert(sizeof record.end == 24 && sizeof record.centre == 24);
    std::memcpy(out->bytes + 1, record.end, sizeof record.end);
    std::memcpy(out->bytes + 25, record.centre, sizeof record.centre);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    WriteLittleEndianDouble(out->bytes + 1 + 8 * i, record.end[i]);
    WriteLittleEndianDouble(out->bytes + 25 + 8 * i, record.centre[i]);
  }
}

// The box holds the minima in extent[0..2] and the maxima in extent[3..5]. It is taken from end
// points alone, so centres do not widen it.
void ComputeExtent(const MemToolpath& toolpath, double extent[6]) {
  if (toolpath.records.empty()) {
    for (int i = 0; i < 6; ++i) extent[i] = 0;
    return;
  }
  // Starting from the first record rather than from 0 keeps the origin out of a box that does not
  // reach it.
  for (int i = 0; i < 3; ++i) {
    extent[i] = toolpath.records.front().end[i];
    extent[i + 3] = toolpath.records.front().end[i];
  }
  for (const MemRecord& r : toolpath.records) {
    for (int i = 0; i < 3; ++i) {
      if (r.end[i] < extent[i]) extent[i] = r.end[i];
      if (r.end[i] > extent[i + 3]) extent[i + 3] = r.end[i];
    }
  }
}

// Radius from the step table, whose z values must rise. Depths before the first step or past the
// last take that step's radius; without steps half of dim0 is used.
double ToolRadiusAt(const TOutil& tool, double depth) {
  int n = tool.toolStepCount;
  if (n > 20) n = 20;
  if (n <= 0) return tool.dim0 * 0.5;
  const ToolStep* steps = tool.toolSteps;
  if (depth <= steps[0].z) return steps[0].r;
  for (int i = 1; i < n; ++i) {
    if (depth <= steps[i].z) {
      double span = steps[i].z - steps[i - 1].z;
      if (span <= 0) return steps[i].r;
      // For steps (z 0, r 0.001) and (z 0.004, r 0.003), depth 0.001 gives t = 0.25 and a radius
      // of 0.0015.
      double t = (depth - steps[i - 1].z) / span;
      return steps[i - 1].r + t * (steps[i].r - steps[i - 1].r);
    }
  }
  return steps[n - 1].r;
}

TOutil MakeTool(int t, int d) {
  TOutil tool;
  std::memset(&tool, 0, sizeof tool);
  tool.kind = 1;
  tool.dim0 = 0.006;
  tool.angle1 = 0;
  tool.dim2 = 0.006;
  tool.dim3 = 0.020;
  // The lengths 6 and 9 count the terminating NUL of each text.
  std::memcpy(tool.reference, "REF-6", 6);
  std::memcpy(tool.supplier, "SUPPLIER", 9);
  tool.maxCutDepth = 0.002;
  tool.feedCut = 1000;
  tool.feedFast = 5000;
  tool.feedMin = 100;
  tool.feedMax = 10000;
  tool.feedSecond = 800;
  tool.feedPlunge = 300;
  tool.speedNominal = 18000;
  tool.speedMin = 1000;
  tool.speedMax = 24000;
  tool.cuttingSpeed = 300;
  tool.teeth = 2;
  tool.feedPerTooth = 0.05;
  // Only the first copy gets numbers; the other nine keep -1, which the zeroing above would not
  // give them.
  for (int i = 0; i < 10; ++i) {
    tool.copyT[i] = -1;
    tool.copyD[i] = -1;
  }
  tool.copyT[0] = t;
  tool.copyD[0] = d;
  tool.copyLife[0] = 1e30;
  return tool;
}

}  // namespace usipost::reference_host
