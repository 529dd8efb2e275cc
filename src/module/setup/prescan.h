// The pre-scan of the job: the tool table carried by the tool-table records.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

void PrescanJob(ExportContext& ctx);

}  // namespace usipost
