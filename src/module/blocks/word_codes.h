// The word codes of the template language (motion, feed, spindle, tool, M, P words, extents and
// the name, file and date codes), as rows that join the interpreter's dispatch table.
#pragma once

#include "module/blocks/block_cursor.h"

namespace usipost {

struct TemplateCode {
  char letter;          // code letter in the template
  CodeHandler handler;  // entered on the letter
};

// The word-code rows; the interpreter adds them to its own rows for literals, escapes, "^", "@"
// and "n".
extern const TemplateCode kWordCodes[];
extern const int kWordCodeCount;

}  // namespace usipost
