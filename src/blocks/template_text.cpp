// Placeholder until the block language lands.
#include "blocks/template_text.h"
namespace usipost {
int DecodeTemplateEscape(char*, const char*, int* produced) { *produced = 0; return 0; }
int ReadQuotedLiteral(char*, int, const char*, int* produced, int*) { *produced = 0; return 0; }
int ReadTemplateInteger(const char*, int* consumed) { *consumed = 0; return 0; }
}  // namespace usipost
