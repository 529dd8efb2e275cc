// Placeholder until the setup subsystem lands.
#include "setup/prescan.h"
namespace usipost {
void PrescanJob(ExportContext& ctx) { ctx.toolTableCount = 0; }
}  // namespace usipost
