// The headers and trailers of the walk: the block-list runner and the toolpath header of each
// file organisation, its list and the header records that follow it.
#include "module/driver/toolpath_headers.h"

#include "module/blocks/machine_record.h"
#include "module/blocks/record_codes.h"
#include "module/blocks/template_interpreter.h"

namespace usipost {
namespace {

// The header records that follow a toolpath header's list: the tool table and the box rows
// (codes 0, 1, 1, 2) only with `withBox`, then the depths (3) and the tool (4) always. The box
// is in host units; the records carry it in thousandths.
int WriteHeaderRecords(ExportContext& ctx, const ExtentBox& box, bool withBox) {
  const double* v = box.v;
  const MachineRecord boxRows[] = {
      {kHeaderStartRecord, {0, 0, 0}},
      {kHeaderExtentsRecord, {v[0] * 1000, v[1] * 1000, v[2] * 1000}},
      {kHeaderExtentsRecord, {v[3] * 1000, v[4] * 1000, v[5] * 1000}},
      {kHeaderExtentsMaxRecord, {v[3] * 1000, v[4] * 1000, v[5] * 1000}},
  };
  const MachineRecord toolRows[] = {
      {kHeaderDepthsRecord,
       {ctx.tool.deepestZMachine < 0 ? -ctx.tool.deepestZMachine : ctx.tool.deepestZMachine,
        ctx.derived.clearanceZ < 0 ? -ctx.derived.clearanceZ : ctx.derived.clearanceZ, 0}},
      {kHeaderToolRecord, {static_cast<double>(ctx.tool.toolNumber), 0, 0}},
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

int RunBlockList(ExportContext& ctx, const BlockList& list) {
  const int count = list.count < kMaxBlockLines ? list.count : kMaxBlockLines;
  for (int i = 0; i < count; ++i) {
    if (ExpandListLine(ctx, list.lines[i]) == 0) return 0;
  }
  return 1;
}

int WriteToolpathHeader(ExportContext& ctx, const FileOrganisation& organisation) {
  if (RunBlockList(ctx, ctx.settings.*organisation.head[kToolpathLevel]) == 0) return 0;
  ExtentBox box = (ctx.extents.*organisation.headerBox).box;
  const bool ownFile = organisation.fileLevel == kToolpathLevel;
  if (ownFile) {
    // The toolpath's own header shows its Z range within the passes' band, ZF to ZD.
    if (box.v[5] > ctx.settings.ZD) box.v[5] = ctx.settings.ZD;
    if (box.v[5] < ctx.settings.ZF) box.v[5] = ctx.settings.ZF;
    if (box.v[2] < ctx.settings.ZF) box.v[2] = ctx.settings.ZF;
  }
  return WriteHeaderRecords(ctx, box, ownFile || ctx.walk.firstPcrInFile == 1);
}

}  // namespace usipost
