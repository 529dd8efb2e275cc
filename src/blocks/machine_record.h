// The 13-byte binary machine record (code byte and three little-endian 32-bit floats), its text
// form "%d %f %f %f", and the tool-table records that can precede a toolpath header.
#pragma once

#include <cstdint>

#include "context/export_context.h"

namespace usipost {

inline constexpr int kMachineRecordSize = 13;

struct MachineRecord {
  std::uint8_t code;  // record code (0-4 header, 10 rapid, 20 feed, 30/40 arcs, 250/251 tools)
  double values[3];   // stored as the nearest floats
};

// The record's 13 bytes.
void EncodeMachineRecord(const MachineRecord& rec, unsigned char bytes[kMachineRecordSize]);

// Writes the record in the configured form: 1, or 0 after a message when the write failed or a
// value is not a finite float once narrowed (nothing of that record is then written).
int WriteMachineRecord(ExportContext& ctx, const MachineRecord& rec);
int WriteToolTable(ExportContext& ctx);

}  // namespace usipost
