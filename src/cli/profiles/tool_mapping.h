// What a profile's spindle and feed mapping makes of the tools of a tool database: a tool whose
// spindle speed or feed reaches the machine as 0, or is clamped into the profile's limits, is a
// finding of the profile check and a warning before an export.
#pragma once

#include <vector>

#include "cli/tooldb/tool_file.h"
#include "cli/profiles/profile_check.h"

namespace usipost {
struct ExportContext;
}

namespace usipost::cli {

// `derived` is a context whose settings DeriveSettings has derived (the tool switches too).
void CheckToolMapping(const ExportContext& derived, const std::vector<NamedTool>& tools,
                      std::vector<Finding>& findings);

}  // namespace usipost::cli
