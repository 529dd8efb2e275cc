// Builds a zeroed ExportContext with the increment grid set by hand, for tests of the moves that
// must not depend on the derived settings.
#pragma once

#include <cmath>
#include <memory>

#include "context/export_context.h"

namespace usipost::test_support {

// A context with every field zero (value-initialised, on the heap: the record is large).
inline std::unique_ptr<ExportContext> NewZeroContext() { return std::make_unique<ExportContext>(); }

// Sets the point and centre grids: host to machine factor vtm and machine to increment factor mti
// per axis, with the scales and the one-increment sizes the derived settings would compute.
inline void SetGrid(ExportContext& ctx, const double (&vtm)[3], const double (&mti)[3]) {
  for (int i = 0; i < 3; ++i) {
    ctx.XyzVTM[i] = ctx.IjkVTM[i] = vtm[i];
    ctx.XyzMTI[i] = ctx.IjkMTI[i] = mti[i];
    ctx.xyzScale[i] = ctx.ijkScale[i] = mti[i] * vtm[i];
    ctx.xyzIncrement[i] = std::fabs(1.0 / ctx.xyzScale[i]);
  }
}

// The same grid on the three axes.
inline void SetGrid(ExportContext& ctx, double vtm, double mti) {
  SetGrid(ctx, {vtm, vtm, vtm}, {mti, mti, mti});
}

}  // namespace usipost::test_support
