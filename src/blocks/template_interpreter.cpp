// Placeholder until the block language lands.
#include "blocks/template_interpreter.h"
namespace usipost {
int ExpandTemplate(ExportContext&, const char*) { return 1; }
}  // namespace usipost
