// Placeholder until the block language lands.
#include "blocks/format_check.h"
namespace usipost {
bool IsSafeFormat(const char*, FormatArgument) { return true; }
}  // namespace usipost
