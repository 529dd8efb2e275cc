// Rendering of address words: a real word with the decimal-point and trailing-zero rules, an
// integer word and a prefix word. Each writes at dst within `capacity` bytes (terminator
// included) and returns the characters written, or -1 when the word does not fit.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

int FormatRealWord(char* dst, int capacity, const WordFormat& f, double value, int afterFirst);
int FormatIntWord(char* dst, int capacity, const WordFormat& f, int value, int afterFirst);
int FormatPrefixWord(char* dst, int capacity, const char* sz0, const char* sz1, int afterFirst);

// A real word with no prefix and no suffix.
int FormatBareReal(char* dst, int capacity, const char* szf, int avp, int av0, double value);

}  // namespace usipost
