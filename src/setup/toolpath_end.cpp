// The end of a toolpath: the length cut at feed is booked into the tool copy in use and the tool
// record is stored back, so that the life control of later toolpaths and exports sees the wear.
#include "setup/toolpath_end.h"

#include "driver/host_message_senders.h"

namespace usipost {
namespace {

constexpr int kPcrNameSize = 64;

}  // namespace

int EndToolpath(ExportContext& ctx) {
  ctx.toolCopyUsed += ctx.feedLength;
  ctx.feedLength = 0.0;
  if (ctx.toolCopy >= 0 && ctx.toolCopy < 10) ctx.toolRecord.copyUsed[ctx.toolCopy] = ctx.toolCopyUsed;
  if (OutilSave(ctx.toolName, &ctx.toolRecord) == 0) {
    char name[kPcrNameSize] = "";
    TenoGetPcrName(ctx.pcr, name, kPcrNameSize);
    name[kPcrNameSize - 1] = '\0';
    ReportToolNotSaved(ctx, name, ctx.toolName);
    return 0;
  }
  return 1;
}

}  // namespace usipost
