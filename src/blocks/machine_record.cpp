// Machine records on their way out: the 13 binary bytes through the raw write (the per-record
// path, kept free of formatting and lookups), or with VarAv09 the text "%d %f %f %f" expanded as
// one block; and the tool-table records 250 and 251 that can open a toolpath header.
#include "blocks/machine_record.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "blocks/template_interpreter.h"
#include "driver/messages.h"
#include "driver/output_files.h"

namespace usipost {
namespace {

constexpr std::uint8_t kToolTableStartCode = 250;
constexpr std::uint8_t kToolTableEntryCode = 251;

// The stored floats, as both forms carry them.
void NarrowValues(const MachineRecord& rec, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(rec.values[i]);
}

// The text form. An infinity or a not-a-number would print as letters ("inf", "nan") that the
// interpreter reads as codes, so such a record is refused instead of written garbled.
int WriteRecordText(ExportContext& ctx, const MachineRecord& rec) {
  float v[3];
  NarrowValues(rec, v);
  for (float f : v) {
    if (!std::isfinite(f)) {
      ReportMessage(ctx, 1,
                    "Machine record %u holds a value that is not a finite number: not written",
                    static_cast<unsigned>(rec.code));
      return 0;
    }
  }
  char text[kBlockBufferSize];
  std::snprintf(text, sizeof text, "%u %f %f %f", static_cast<unsigned>(rec.code),
                static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]));
  return ExpandTemplate(ctx, text);
}

}  // namespace

void EncodeMachineRecord(const MachineRecord& rec, unsigned char bytes[kMachineRecordSize]) {
  float v[3];
  NarrowValues(rec, v);
  bytes[0] = rec.code;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes + 1, v, sizeof v);  // the floats already in the record's byte order
    return;
  }
  for (int i = 0; i < 3; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, &v[i], sizeof bits);
    for (int b = 0; b < 4; ++b) bytes[1 + 4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
  }
}

int WriteMachineRecord(ExportContext& ctx, const MachineRecord& rec) {
  if (ctx.VarAv09 != 0) return WriteRecordText(ctx, rec);
  unsigned char bytes[kMachineRecordSize];
  EncodeMachineRecord(rec, bytes);
  return WriteOutput(ctx, reinterpret_cast<const char*>(bytes), kMachineRecordSize);
}

int WriteToolTable(ExportContext& ctx) {
  if (ctx.VarAv08 == 0) return 1;
  const int count = ctx.toolTableCount < kToolTableSize ? ctx.toolTableCount : kToolTableSize;
  const MachineRecord start{kToolTableStartCode, {static_cast<double>(ctx.toolTableCount), 0, 0}};
  if (WriteMachineRecord(ctx, start) == 0) return 0;
  for (int i = 0; i < count; ++i) {
    const ToolTableEntry& e = ctx.toolTable[i];
    const MachineRecord entry{kToolTableEntryCode,
                              {e.depth * 1000.0, e.dim * 1000.0, e.angle * 2.0}};
    if (WriteMachineRecord(ctx, entry) == 0) return 0;
  }
  return 1;
}

}  // namespace usipost
