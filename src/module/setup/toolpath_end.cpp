// The end of a toolpath: the length cut at feed is booked into the tool copy in use and the tool
// record is stored back, so that the life control of later toolpaths and exports sees the wear.
#include "module/setup/toolpath_end.h"

#include "module/context/toolpath_name.h"
#include "module/motion/linear_motion.h"
#include "module/output/host_message_senders.h"

namespace usipost {

int EndToolpath(ExportContext& ctx) {
  SettleFeedLength(ctx.tool);
  ctx.tool.toolCopyUsed += ctx.tool.feedLength;
  ctx.tool.feedLength = 0.0;
  if (ctx.tool.toolCopy >= 0 && ctx.tool.toolCopy < 10) {
    ctx.tool.toolRecord.copyUsed[ctx.tool.toolCopy] = ctx.tool.toolCopyUsed;
  }
  if (OutilSave(ctx.tool.toolName, &ctx.tool.toolRecord) == 0) {
    ReportToolNotSaved(ctx, FetchToolpathName(ctx).text, ctx.tool.toolName);
    return 0;
  }
  return 1;
}

}  // namespace usipost
