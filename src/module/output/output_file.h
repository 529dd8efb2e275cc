// The sink of the module: the host output file in use, opened and closed with its per-file
// bookkeeping, and the raw write that every block and record goes through with the block counters.
#pragma once

#include "module/context/counters.h"
#include "module/context/export_context.h"

namespace usipost {

int OpenOutputFile(ExportContext& ctx);
void CloseOutputFile(ExportContext& ctx);
// Reports a write the host refused; returns 0.
[[gnu::cold, gnu::noinline]] int ReportUnwrittenData(ExportContext& ctx, const char* data,
                                                    int length);

// Advances blockRepeat, blockNumber and blocksInFile after one successful write.
inline void CountWrite(ExportContext& ctx) {
  ctx.counters.blockRepeat += 1;
  if (ctx.counters.blockRepeat >= ctx.settings.Nrep) {
    ctx.counters.blockRepeat = 0;
    ctx.counters.blockNumber = WrappingAdd(ctx.counters.blockNumber, ctx.settings.Nincr);
  }
  ctx.counters.blocksInFile = WrappingAdd(ctx.counters.blocksInFile, 1);
}

// Writes `length` bytes to the open file and counts one block; a failed write is reported.
// Inline: every machine record and block goes through it.
inline int WriteOutput(ExportContext& ctx, const char* data, int length) {
  if (length <= 0) return 1;
  if (TenoWriteFileOut(ctx.walk.fileOut, data, length) == 0) [[unlikely]] {
    return ReportUnwrittenData(ctx, data, length);
  }
  CountWrite(ctx);
  return 1;
}

}  // namespace usipost
