// Names from the job as they reach a block: the toolpath, tool and colour names, the tool
// database's texts, the input and output file names and the job's output name. A byte that could
// end the block or open or close a comment is replaced, so a name is only ever text.
#pragma once

#include <cstddef>

#include "module/blocks/block_cursor.h"

namespace usipost {

// What a refused byte of a name prints as.
inline constexpr char kNameReplacement = '_';

// Control characters (below 0x20, and DEL) end blocks or upset the controller; "(" and ")" open
// and close comments; ";" ends a block on some controllers and opens a comment on others. Every
// other byte, Latin-1 letters included, is part of a name.
constexpr bool IsNameByte(unsigned char c) {
  return c >= 0x20 && c != 0x7f && c != '(' && c != ')' && c != ';';
}

constexpr char NameByte(char c) {
  return IsNameByte(static_cast<unsigned char>(c)) ? c : kNameReplacement;
}

// Appends at most `capacity` bytes of a name that may lack its terminator (host buffers), each
// refused byte replaced. A name that does not fit marks the block overflowed.
void AppendName(BlockCursor& cur, const char* name, std::size_t capacity);

}  // namespace usipost
