// The output side of the driver: host output files with their per-file bookkeeping, the raw write
// that every record goes through with the block counters, block lists and the toolpath headers.
#pragma once

#include "context/export_context.h"

namespace usipost {

int OpenOutputFile(ExportContext& ctx);
void CloseOutputFile(ExportContext& ctx);
int WriteOutput(ExportContext& ctx, const char* data, int length);

// Advances blockRepeat, blockNumber and blocksInFile after one successful write.
void CountWrite(ExportContext& ctx);

int RunBlockList(ExportContext& ctx, const BlockList& list);
int WriteHeadPcr(ExportContext& ctx);
int WriteHeadLayPcr(ExportContext& ctx);
int WriteHeadTotPcr(ExportContext& ctx);

}  // namespace usipost
