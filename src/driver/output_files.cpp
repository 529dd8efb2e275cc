// Placeholder until the driver lands.
#include "driver/output_files.h"
namespace usipost {
int OpenOutputFile(ExportContext&) { return 0; }
void CloseOutputFile(ExportContext&) {}
int WriteOutput(ExportContext&, const char*, int) { return 0; }
void CountWrite(ExportContext&) {}
int RunBlockList(ExportContext&, const BlockList&) { return 1; }
int WriteHeadPcr(ExportContext&) { return 1; }
int WriteHeadLayPcr(ExportContext&) { return 1; }
int WriteHeadTotPcr(ExportContext&) { return 1; }
}  // namespace usipost
