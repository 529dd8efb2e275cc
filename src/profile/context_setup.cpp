// Placeholder until the derived settings land.
#include "profile/context_setup.h"
#include <cstring>
namespace usipost {
ToolCalcSwitches toolCalcSwitches = {0, 0};
void SetContextDefaults(ExportContext& ctx) { std::memset(&ctx, 0, sizeof ctx); }
int DeriveSettings(ExportContext&) { return 1; }
double SpindleToMachine(ExportContext&, double& speed) { return speed; }
int ReleaseContext(ExportContext&, const char*, const char*) { return 1; }
}  // namespace usipost
