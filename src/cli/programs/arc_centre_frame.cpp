// The host-side mapping of arc centres into machine units, from the module's own profile loader.
#include "cli/programs/arc_centre_frame.h"

#include <cmath>
#include <memory>

#include "module/module_surface.h"

namespace usipost::cli {

// Loads a profile section's point mapping into a frame and applies it to single arc centres. An
// early return leaves the defaults, so exact stays false. Callers must test exact before
// CentreToMachine, which divides by the X and Y increments.
ArcCentreFrame LoadArcCentreFrame(const std::string& profile, const std::string& section) {
  ArcCentreFrame frame;
  auto index = std::make_unique<ProfileIndex>();
  if (LoadProfileIndex(*index, profile.c_str(), section.c_str()) != ProfileLoad::Loaded) {
    return frame;
  }
  auto ctx = std::make_unique<ExportContext>();
  SetContextDefaults(*ctx);
  LoadProcessKeys(*ctx, ProfileSource{profile.c_str(), section.c_str(), index.get()});
  for (int i = 0; i < 3; ++i) {
    frame.offset[i] = ctx->settings.XyzOff[i];
    frame.scale[i] = ctx->settings.XyzVTM[i];
    frame.increments[i] = ctx->settings.XyzMTI[i];
  }
  const bool usableFactors = std::isfinite(frame.scale[0] * frame.increments[0]) &&
                             std::isfinite(frame.scale[1] * frame.increments[1]) &&
                             frame.increments[0] != 0 && frame.increments[1] != 0;
  // Two negative scales together are a half turn, which keeps the sense of arcs; only a single one
  // reverses it.
  frame.mirrored = (frame.scale[0] < 0) != (frame.scale[1] < 0);
  frame.exact = usableFactors && !ctx->derived.matAxeOn && !ctx->derived.cylDirOn &&
               !ctx->derived.cylWrapOn;
  return frame;
}

void CentreToMachine(const ArcCentreFrame& frame, const double host[3], double machine[2]) {
  for (int i = 0; i < 2; ++i) {
    const double v = host[i] + frame.offset[i];
    // Rounds to the increment grid: 10.0004 with scale 1 and 1000 increments gives floor(10000.4 +
    // 0.5) / 1000 = 10.
    machine[i] = std::floor(v * frame.scale[i] * frame.increments[i] + 0.5) / frame.increments[i];
  }
}

}  // namespace usipost::cli
