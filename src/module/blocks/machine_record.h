// The 13-byte binary machine record (code byte and three little-endian 32-bit floats), its text
// form "%d %f %f %f", and the tool-table records that can precede a toolpath header.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "module/context/export_context.h"
#include "module/output/output_file.h"

namespace usipost {

inline constexpr int kMachineRecordSize = 13;

struct MachineRecord {
  std::uint8_t code;  // record code (0-4 header, 10 rapid, 20 feed, 30/40 arcs, 250/251 tools)
  double values[3];   // stored as the nearest floats
};

// The record's 13 bytes.
void EncodeMachineRecord(const MachineRecord& rec, unsigned char bytes[kMachineRecordSize]);

// The stored floats, as both forms carry them.
inline void NarrowValues(const MachineRecord& rec, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(rec.values[i]);
}

// True when the three floats are finite. x - x is 0 for a finite x and not a number for an
// infinity or a not-a-number, so one comparison tests all three without a branch per value.
inline bool AllFinite(const float v[3]) {
  return (v[0] - v[0]) + (v[1] - v[1]) + (v[2] - v[2]) == 0.0f;
}

inline void EncodeNarrowed(std::uint8_t code, const float v[3],
                           unsigned char bytes[kMachineRecordSize]) {
  bytes[0] = code;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes + 1, v, 3 * sizeof(float));  // the floats already in the record's byte order
    return;
  }
  for (int i = 0; i < 3; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, &v[i], sizeof bits);
    for (int b = 0; b < 4; ++b) bytes[1 + 4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
  }
}

// The record refused (a value not finite once narrowed, reported) or written in its text form.
int WriteRecordRefusedOrText(ExportContext& ctx, const MachineRecord& rec, const float v[3]);

// Writes the record in the configured form: 1, or 0 after a message when the write failed or a
// value is not a finite float once narrowed (nothing of that record is then written). Inline:
// every move writes through it, the binary form straight to the output.
inline int WriteMachineRecord(ExportContext& ctx, const MachineRecord& rec) {
  float v[3];
  NarrowValues(rec, v);
  if (!AllFinite(v) || ctx.settings.VarAv09 != 0) [[unlikely]] {
    return WriteRecordRefusedOrText(ctx, rec, v);
  }
  unsigned char bytes[kMachineRecordSize];
  EncodeNarrowed(rec.code, v, bytes);
  return WriteOutput(ctx, reinterpret_cast<const char*>(bytes), kMachineRecordSize);
}
int WriteToolTable(ExportContext& ctx);

}  // namespace usipost
