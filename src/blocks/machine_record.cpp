// Placeholder until the block language lands.
#include "blocks/machine_record.h"
namespace usipost {
void EncodeMachineRecord(const MachineRecord&, unsigned char bytes[kMachineRecordSize]) {
  for (int i = 0; i < kMachineRecordSize; ++i) bytes[i] = 0;
}
int WriteMachineRecord(ExportContext&, const MachineRecord&) { return 1; }
int WriteToolTable(ExportContext&) { return 1; }
}  // namespace usipost
