// Placeholder until the setup subsystem lands.
#include "setup/toolpath_end.h"
namespace usipost {
int EndToolpath(ExportContext&) { return 1; }
}  // namespace usipost
