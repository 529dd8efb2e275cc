// Cutting a toolpath in depth passes from ZD to ZF, each pass clipped to its Z band.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

// All passes of the current toolpath: 1, or 0 after a refused rewind, a failed move or a pass
// step that cannot bring the bands down to ZF (each reported).
int RunDepthPasses(ExportContext& ctx);

// One pass over the band [passBottom, passTop]: 1 when a record lay below the band (another pass
// is wanted), 0 when none did, -1 when a move failed or a record stopped the export.
int ClipPass(ExportContext& ctx);

// The X and Y where the segment a -> b reaches out[2] (set by the caller).
void InterpolateAtZ(const double a[3], const double b[3], double out[3]);

}  // namespace usipost
