// The headers and trailers of the walk: a block list run line by line, and the three toolpath
// header writers, each its list and then the header records.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

int RunBlockList(ExportContext& ctx, const BlockList& list);
int WriteHeadPcr(ExportContext& ctx);
int WriteHeadLayPcr(ExportContext& ctx);
int WriteHeadTotPcr(ExportContext& ctx);

}  // namespace usipost
