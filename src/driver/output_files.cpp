// The output side of the driver: host output files with their per-file bookkeeping, the raw write
// every binary record goes through, the block counters shared with the template interpreter, the
// block-list runner and the three toolpath header writers with their header records.
#include "driver/output_files.h"


#include <cstring>

#include "blocks/machine_record.h"
#include "blocks/template_interpreter.h"
#include "context/counters.h"
#include "driver/host_message_senders.h"
#include "driver/messages.h"

namespace usipost {
namespace {

// The write-failure message for data that could not be written. The data need not be NUL-terminated (a
// binary record is not), so it is reported from a terminated copy, cut to what a message holds.
void ReportUnwrittenData(ExportContext& ctx, const char* data, int length) {
  char text[kMessageBufferSize];
  const int n = length < kMessageBufferSize - 1 ? length : kMessageBufferSize - 1;
  std::memcpy(text, data, static_cast<std::size_t>(n));
  text[n] = '\0';
  ReportWriteFailure(ctx, text);
}

// The header records that follow a toolpath header's list: the tool table and the box rows
// (codes 0, 1, 1, 2) only with `withBox`, then the depths (3) and the tool (4) always. The box
// is in host units; the records carry it in thousandths.
int WriteHeaderRecords(ExportContext& ctx, const ExtentBox& box, bool withBox) {
  const double* v = box.v;
  const MachineRecord boxRows[] = {
      {0, {0, 0, 0}},
      {1, {v[0] * 1000, v[1] * 1000, v[2] * 1000}},
      {1, {v[3] * 1000, v[4] * 1000, v[5] * 1000}},
      {2, {v[3] * 1000, v[4] * 1000, v[5] * 1000}},
  };
  const MachineRecord toolRows[] = {
      {3, {ctx.deepestZMachine < 0 ? -ctx.deepestZMachine : ctx.deepestZMachine,
           ctx.clearanceZ < 0 ? -ctx.clearanceZ : ctx.clearanceZ, 0}},
      {4, {static_cast<double>(ctx.toolNumber), 0, 0}},
  };
  if (withBox) {
    if (WriteToolTable(ctx) == 0) return 0;
    for (const MachineRecord& rec : boxRows) {
      if (WriteMachineRecord(ctx, rec) == 0) return 0;
    }
  }
  for (const MachineRecord& rec : toolRows) {
    if (WriteMachineRecord(ctx, rec) == 0) return 0;
  }
  return 1;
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

void CountWrite(ExportContext& ctx) {
  ctx.blockRepeat += 1;
  if (ctx.blockRepeat >= ctx.Nrep) {
    ctx.blockRepeat = 0;
    ctx.blockNumber = WrappingAdd(ctx.blockNumber, ctx.Nincr);
  }
  ctx.blocksInFile = WrappingAdd(ctx.blocksInFile, 1);
}

int WriteOutput(ExportContext& ctx, const char* data, int length) {
  if (length <= 0) return 1;
  if (TenoWriteFileOut(ctx.fileOut, data, length) == 0) {
    ReportUnwrittenData(ctx, data, length);
    return 0;
  }
  CountWrite(ctx);
  return 1;
}

int RunBlockList(ExportContext& ctx, const BlockList& list) {
  const int count = list.count < kMaxBlockLines ? list.count : kMaxBlockLines;
  for (int i = 0; i < count; ++i) {
    // List lines never get an automatic block number; they can still number blocks by code.
    const int withNumber = ctx.NwithBl;
    ctx.NwithBl = 0;
    const int ok = ExpandTemplate(ctx, list.lines[i]);
    ctx.NwithBl = withNumber;
    if (ok == 0) return 0;
  }
  return 1;
}

int WriteHeadPcr(ExportContext& ctx) {
  if (RunBlockList(ctx, ctx.HeadPcr) == 0) return 0;
  // The toolpath's own header shows its Z range within the passes' band, ZF to ZD.
  ExtentBox box = ctx.toolpathBox.box;
  if (box.v[5] > ctx.ZD) box.v[5] = ctx.ZD;
  if (box.v[5] < ctx.ZF) box.v[5] = ctx.ZF;
  if (box.v[2] < ctx.ZF) box.v[2] = ctx.ZF;
  return WriteHeaderRecords(ctx, box, true);
}

int WriteHeadLayPcr(ExportContext& ctx) {
  if (RunBlockList(ctx, ctx.HeadLayPcr) == 0) return 0;
  return WriteHeaderRecords(ctx, ctx.layerBox.box, ctx.firstPcrInFile == 1);
}

int WriteHeadTotPcr(ExportContext& ctx) {
  if (RunBlockList(ctx, ctx.HeadTotPcr) == 0) return 0;
  return WriteHeaderRecords(ctx, ctx.jobBox.box, ctx.firstPcrInFile == 1);
}

}  // namespace usipost
