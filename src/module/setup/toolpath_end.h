// The end of a toolpath: book the length cut into the tool copy and store the tool record back.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

int EndToolpath(ExportContext& ctx);

}  // namespace usipost
