// The sink of the module: the host output file with its per-file bookkeeping, and the raw write
// that every block and binary record goes through, with the block counters it advances.
#include "module/output/output_file.h"

#include <cstring>

#include "module/context/counters.h"
#include "module/output/host_message_senders.h"
#include "module/output/messages.h"

namespace usipost {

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

// The write-failure message for data that could not be written. The data need not be
// NUL-terminated (a binary record is not), so it is reported from a terminated copy, cut to what a
// message holds.
int ReportUnwrittenData(ExportContext& ctx, const char* data, int length) {
  char text[kMessageBufferSize];
  const int n = length < kMessageBufferSize - 1 ? length : kMessageBufferSize - 1;
  std::memcpy(text, data, static_cast<std::size_t>(n));
  text[n] = '\0';
  ReportWriteFailure(ctx, text);
  return 0;
}

}  // namespace usipost
