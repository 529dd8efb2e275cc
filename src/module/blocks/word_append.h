// Appending words at the end of the block, shared by the code handlers: each wraps a formatter of
// word_format.h with the space left in the block and commits what it wrote, so a word that does
// not fit marks the block overflowed instead of running past it.
#pragma once

#include "module/blocks/block_cursor.h"
#include "module/blocks/word_format.h"

namespace usipost {

// The template character `offset` places after the code letter, or NUL once the template ended
// before it: a code may look ahead without ever reading past the terminator.
inline char CodeChar(const BlockCursor& cur, int offset) {
  for (int k = 0; k < offset; ++k) {
    if (cur.text[cur.pos + k] == '\0') return '\0';
  }
  return cur.text[cur.pos + offset];
}

inline void AppendRealWord(BlockCursor& cur, const WordFormat& f, double value) {
  if (!CursorTakesValue(cur, value)) return;
  CursorCommit(cur, FormatRealWord(CursorEnd(cur), CursorSpace(cur), f, value, cur.afterFirst));
}

inline void AppendIntWord(BlockCursor& cur, const WordFormat& f, int value) {
  CursorCommit(cur, FormatIntWord(CursorEnd(cur), CursorSpace(cur), f, value, cur.afterFirst));
}

inline void AppendPrefixWord(BlockCursor& cur, const char* sz0, const char* sz1) {
  CursorCommit(cur, FormatPrefixWord(CursorEnd(cur), CursorSpace(cur), sz0, sz1, cur.afterFirst));
}

// The number of a word format with its decimal rules, without its prefixes and suffix.
inline void AppendBareReal(BlockCursor& cur, const WordFormat& f, double value) {
  if (!CursorTakesValue(cur, value)) return;
  CursorCommit(cur, FormatBareReal(CursorEnd(cur), CursorSpace(cur), f.szf, f.avp, f.av0, value));
}

}  // namespace usipost
