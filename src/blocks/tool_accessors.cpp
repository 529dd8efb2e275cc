// Placeholder until the block language lands.
#include "blocks/tool_accessors.h"
namespace usipost {
int ReadToolDimensions(const TOutil&, int*, double*, double*, double*, double*) { return 1; }
double ToolStepZ(const TOutil&, int) { return 0.0; }
double ToolStepR(const TOutil&, int) { return 0.0; }
ToolText ToolReferenceText(const TOutil&) { return ToolText{}; }
ToolText ToolSupplierText(const TOutil&) { return ToolText{}; }
}  // namespace usipost
