// The tool database's radius of a tool at a depth above its tip (OutilGetR), from its profile
// steps when it has them, else from its kind and dimensions (docs/tool-database.md).
#pragma once

#include "module/host/host_api.h"

namespace usipost::cli {

double ToolRadiusAtDepth(const TOutil& tool, double depth);

}  // namespace usipost::cli
