// Placeholder until the driver lands.
#include "driver/messages.h"
namespace usipost {
void ReportMessage(ExportContext&, int, const char*, ...) {}
void ReportHostMessage(ExportContext&, int, ...) {}
}  // namespace usipost
