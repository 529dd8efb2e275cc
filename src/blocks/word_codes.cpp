// Placeholder until the word codes land.
#include "blocks/word_codes.h"
namespace usipost {
const TemplateCode kWordCodes[] = {{'\0', nullptr}};
const int kWordCodeCount = 0;
}  // namespace usipost
