// The sink of the module: the host output file in use, opened and closed with its per-file
// bookkeeping, and the raw write that every block and record goes through with the block counters.
#pragma once

#include "context/export_context.h"

namespace usipost {

int OpenOutputFile(ExportContext& ctx);
void CloseOutputFile(ExportContext& ctx);
int WriteOutput(ExportContext& ctx, const char* data, int length);

// Advances blockRepeat, blockNumber and blocksInFile after one successful write.
void CountWrite(ExportContext& ctx);

}  // namespace usipost
