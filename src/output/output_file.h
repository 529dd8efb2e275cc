// The sink of the module: the host output file in use, opened and closed with its per-file
// bookkeeping, and the raw write that every block and record goes through with the block counters.
#pragma once

#include "context/export_context.h"

namespace usipost {

int OpenOutputFile(ExportContext& ctx);
void CloseOutputFile(ExportContext& ctx);
// Writes `length` bytes to the open file and counts one block; a failed write is reported.
int WriteOutput(ExportContext& ctx, const char* data, int length);

}  // namespace usipost
