// Cutting a toolpath in depth passes from ZD to ZF, each pass clipped to its Z band.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

// All passes of the current toolpath: 1, or 0 after a refused rewind, a failed move or a pass
// step that cannot bring the bands down to ZF (each reported).
int RunDepthPasses(ExportContext& ctx);

// What one pass came to.
enum class PassEnd {
  kDeeper,  // a record lay below the band: another pass is wanted
  kDone,    // none did
  kFailed,  // a move failed or a record stopped the export (reported)
};

// One pass over the band [passBottom, passTop].
PassEnd ClipPass(ExportContext& ctx);

// The X and Y where the segment a -> b reaches out[2] (set by the caller).
void InterpolateAtZ(const double a[3], const double b[3], double out[3]);

}  // namespace usipost
