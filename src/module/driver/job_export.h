// One export on a context: the profile and derived settings around the walk over the job's
// layers and toolpaths in the three file organisations, with the clean-up that runs on every
// path. UsiExporte runs this on a context of its own.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

// Ends the context's life after the export; ReleaseContext outside tests.
using ReleaseStep = int (*)(ExportContext& ctx, const char* profilePath, const char* sectionName);

// Pre-scan, extents, the walk and the closing of whatever is still open, on a context whose
// profile is loaded and whose settings are derived. 1 when every toolpath was exported, else 0.
int ExportJob(ExportContext& ctx);

// The whole export: defaults, profile, derived settings, ExportJob, then `release`; the status
// stands only when the release returns 1.
int RunExport(ExportContext& ctx, const char* profilePath, const char* sectionName, Job* job,
              ReleaseStep release);

}  // namespace usipost
