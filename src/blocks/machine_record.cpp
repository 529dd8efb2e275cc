// Placeholder until the block language lands: binary records only.
#include "blocks/machine_record.h"
#include <cstring>
#include "driver/output_files.h"
namespace usipost {
void EncodeMachineRecord(const MachineRecord& rec, unsigned char bytes[kMachineRecordSize]) {
  bytes[0] = rec.code;
  for (int i = 0; i < 3; ++i) {
    float f = static_cast<float>(rec.values[i]);
    std::memcpy(bytes + 1 + 4 * i, &f, 4);
  }
}
int WriteMachineRecord(ExportContext& ctx, const MachineRecord& rec) {
  unsigned char bytes[kMachineRecordSize];
  EncodeMachineRecord(rec, bytes);
  return WriteOutput(ctx, reinterpret_cast<const char*>(bytes), kMachineRecordSize);
}
int WriteToolTable(ExportContext&) { return 1; }
}  // namespace usipost
