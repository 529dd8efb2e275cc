// Test support for whole-export tests: a context prepared as UsiExporte prepares it for a profile
// that sets no key, on the installed in-memory host's job, and block lists set in one line.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>

#include "module/context/export_context.h"
#include "reference_host/memory_host.h"
#include "module/profile/context_setup.h"
#include "module/profile/profile_keys.h"

namespace usipost::testing {

// A profile file that does not exist: every key takes its default.
inline constexpr const char* kMissingProfile = "/nonexistent/usipost/profile.ini";

// Defaults, the profile's key defaults and the derived settings, for the installed host's job,
// with a machine that takes the builders' jobs: tools 0 to 255, travel of 10 host units each
// way, Z from 0 down to -0.1 in one pass, blocks ended by "\n", no numbering, program 1.
inline std::unique_ptr<ExportContext> NewWalkContext() {
  auto ctx = std::make_unique<ExportContext>();
  SetContextDefaults(*ctx);
  ctx->walk.job = reference_host::JobHandle();
  LoadProfile(*ctx, kMissingProfile, "Machine");
  DeriveSettings(*ctx);
  ctx->settings.Tmin = ctx->settings.Dmin = 0;
  ctx->settings.Tmax = ctx->settings.Dmax = 255;
  const double travel[6] = {-10, -10, -10, 10, 10, 10};
  for (int i = 0; i < 6; ++i) ctx->settings.DimMachine[i] = travel[i];
  ctx->settings.ZD = 0;
  ctx->settings.ZF = -0.1;
  ctx->settings.TyZp = 0;
  std::snprintf(ctx->settings.NszEnd, sizeof ctx->settings.NszEnd, "\n");
  ctx->settings.NwithBl = 0;
  ctx->settings.Nmin = ctx->counters.blockNumber = 1;
  ctx->settings.Nincr = 1;
  ctx->settings.Nrep = 0;
  ctx->settings.Pmin = ctx->counters.programNumber = 1;
  ctx->settings.Pincr = 1;
  ctx->settings.VarAv08 = ctx->settings.VarAv09 = 0;
  return ctx;
}

// Sets a block list to the given template lines.
inline void SetLines(BlockList& list, std::initializer_list<const char*> lines) {
  list.count = 0;
  for (const char* line : lines) {
    std::snprintf(list.lines[list.count], sizeof list.lines[list.count], "%s", line);
    ++list.count;
  }
}

}  // namespace usipost::testing
