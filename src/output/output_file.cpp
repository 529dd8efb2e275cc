// The sink of the module: the host output file with its per-file bookkeeping, and the raw write
// that every block and binary record goes through, with the block counters it advances.
#include "output/output_file.h"

#include <cstring>

#include "context/counters.h"
#include "output/messages.h"

namespace usipost {
namespace {

constexpr int kMsgWriteFailure = 8;

// Host message 8 for data that could not be written. The data need not be NUL-terminated (a
// binary record is not), so it is reported from a terminated copy, cut to what a message holds.
void ReportWriteFailure(ExportContext& ctx, const char* data, int length) {
  char text[kMessageBufferSize];
  const int n = length < kMessageBufferSize - 1 ? length : kMessageBufferSize - 1;
  std::memcpy(text, data, static_cast<std::size_t>(n));
  text[n] = '\0';
  ReportHostMessage(ctx, kMsgWriteFailure, text, ctx.programNumber, ctx.blocksInFile);
}

// Advances blockRepeat, blockNumber and blocksInFile after one successful write.
void CountWrite(ExportContext& ctx) {
  ctx.blockRepeat += 1;
  if (ctx.blockRepeat >= ctx.Nrep) {
    ctx.blockRepeat = 0;
    ctx.blockNumber = WrappingAdd(ctx.blockNumber, ctx.Nincr);
  }
  ctx.blocksInFile = WrappingAdd(ctx.blocksInFile, 1);
}

}  // namespace

int OpenOutputFile(ExportContext& ctx) {
  ctx.fileOut = TenoGetNewFileOut(ctx.job);
  if (ctx.fileOut == nullptr || TenoOpenFileOut(ctx.fileOut) != 1) {
    ctx.fileOpen = 0;
    return 0;
  }
  ctx.fileOpen = 1;
  return 1;
}

void CloseOutputFile(ExportContext& ctx) {
  if (ctx.fileOut != nullptr && ctx.fileOpen == 1) TenoCloseFileOut(ctx.fileOut);
  // The bookkeeping runs also without an open file: the final close after the walk advances
  // the program number once more.
  ctx.fileOpen = 0;
  ctx.blocksInFile = 0;
  ctx.programNumber = WrappingAdd(ctx.programNumber, ctx.Pincr);
  ctx.blockRepeat = 0;
  ctx.blockNumber = ctx.Nmin;
}

int WriteOutput(ExportContext& ctx, const char* data, int length) {
  if (length <= 0) return 1;
  if (TenoWriteFileOut(ctx.fileOut, data, length) == 0) {
    ReportWriteFailure(ctx, data, length);
    return 0;
  }
  CountWrite(ctx);
  return 1;
}

}  // namespace usipost
