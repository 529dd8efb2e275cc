// The headers and trailers of the walk: a block list run line by line, and the toolpath header
// of a file organisation, its list and then the header records.
#pragma once

#include "module/context/export_context.h"
#include "module/context/file_organisation.h"

namespace usipost {

int RunBlockList(ExportContext& ctx, const BlockList& list);
// The toolpath's head list, then the header records: the tool table and the box (the toolpath's
// own, clamped to the passes' band, where it has a file of its own; else its layer's or job's)
// only for the first toolpath of a file, the depths and the tool always.
int WriteToolpathHeader(ExportContext& ctx, const FileOrganisation& organisation);

}  // namespace usipost
