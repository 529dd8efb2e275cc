// The sink of the module: the host output file with its per-file bookkeeping, and the raw write
// that every block and binary record goes through, with the block counters it advances.
#include "output/output_file.h"

#include <cstring>

#include "context/counters.h"
#include "output/host_message_senders.h"
#include "output/messages.h"

namespace usipost {
namespace {

// The write-failure message for data that could not be written. The data need not be
// NUL-terminated (a binary record is not), so it is reported from a terminated copy, cut to what a
// message holds.
void ReportUnwrittenData(ExportContext& ctx, const char* data, int length) {
  char text[kMessageBufferSize];
  const int n = length < kMessageBufferSize - 1 ? length : kMessageBufferSize - 1;
  std::memcpy(text, data, static_cast<std::size_t>(n));
  text[n] = '\0';
  ReportWriteFailure(ctx, text);
}

// Advances blockRepeat, blockNumber and blocksInFile after one successful write.
void CountWrite(ExportContext& ctx) {
  ctx.counters.blockRepeat += 1;
  if (ctx.counters.blockRepeat >= ctx.settings.Nrep) {
    ctx.counters.blockRepeat = 0;
    ctx.counters.blockNumber = WrappingAdd(ctx.counters.blockNumber, ctx.settings.Nincr);
  }
  ctx.counters.blocksInFile = WrappingAdd(ctx.counters.blocksInFile, 1);
}

}  // namespace

int OpenOutputFile(ExportContext& ctx) {
  ctx.walk.fileOut = TenoGetNewFileOut(ctx.walk.job);
  if (ctx.walk.fileOut == nullptr || TenoOpenFileOut(ctx.walk.fileOut) != 1) {
    ctx.walk.fileOpen = 0;
    return 0;
  }
  ctx.walk.fileOpen = 1;
  return 1;
}

void CloseOutputFile(ExportContext& ctx) {
  if (ctx.walk.fileOut != nullptr && ctx.walk.fileOpen == 1) TenoCloseFileOut(ctx.walk.fileOut);
  // The bookkeeping runs also without an open file: the final close after the walk advances
  // the program number once more.
  ctx.walk.fileOpen = 0;
  ctx.counters.blocksInFile = 0;
  ctx.counters.programNumber = WrappingAdd(ctx.counters.programNumber, ctx.settings.Pincr);
  ctx.counters.blockRepeat = 0;
  ctx.counters.blockNumber = ctx.settings.Nmin;
}

int WriteOutput(ExportContext& ctx, const char* data, int length) {
  if (length <= 0) return 1;
  if (TenoWriteFileOut(ctx.walk.fileOut, data, length) == 0) {
    ReportUnwrittenData(ctx, data, length);
    return 0;
  }
  CountWrite(ctx);
  return 1;
}

}  // namespace usipost
