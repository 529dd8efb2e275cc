// Cutting a toolpath in depth passes from ZD to ZF, each pass clipped to its Z band.
#pragma once

#include "context/export_context.h"

namespace usipost {

int RunDepthPasses(ExportContext& ctx);
int ClipPass(ExportContext& ctx);
void InterpolateAtZ(const double a[3], const double b[3], double out[3]);

}  // namespace usipost
