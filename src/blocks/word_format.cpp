// Placeholder until the block language lands.
#include "blocks/word_format.h"
namespace usipost {
int FormatRealWord(char*, int, const WordFormat&, double, int) { return 0; }
int FormatIntWord(char*, int, const WordFormat&, int, int) { return 0; }
int FormatPrefixWord(char*, int, const char*, const char*, int) { return 0; }
int FormatBareReal(char*, int, const char*, int, int, double) { return 0; }
}  // namespace usipost
