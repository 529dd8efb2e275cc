// Bounded appends to the block being built. Nothing is written past the block buffer: an append
// that does not fit leaves the block as it was (terminated) and marks it overflowed, and the
// interpreter then refuses the block.
#include "module/blocks/block_cursor.h"

#include <cstdio>
#include <cstring>

namespace usipost {
namespace {

// Keeps the result of a bounded print at the end of the block: its length, or overflow.
void KeepPrinted(BlockCursor& cur, int printed) {
  if (printed < 0 || printed >= CursorSpace(cur)) {
    cur.overflow = 1;
    cur.block[cur.length] = '\0';
    return;
  }
  cur.length += printed;
}

}  // namespace

void CursorCommit(BlockCursor& cur, int written) { KeepPrinted(cur, written); }

void CursorAppendChar(BlockCursor& cur, char c) {
  if (CursorSpace(cur) < 2) {
    cur.overflow = 1;
    return;
  }
  cur.block[cur.length++] = c;
  cur.block[cur.length] = '\0';
}

void CursorAppendText(BlockCursor& cur, const char* text) {
  const int n = static_cast<int>(std::strlen(text));
  if (n >= CursorSpace(cur)) {
    cur.overflow = 1;
    return;
  }
  std::memcpy(CursorEnd(cur), text, n + 1);
  cur.length += n;
}

void CursorAppendDouble(BlockCursor& cur, const char* checkedFormat, double value) {
  if (!CursorTakesValue(cur, value)) return;
  KeepPrinted(cur, std::snprintf(CursorEnd(cur), CursorSpace(cur), checkedFormat, value));
}

void CursorAppendInt(BlockCursor& cur, const char* checkedFormat, int value) {
  KeepPrinted(cur, std::snprintf(CursorEnd(cur), CursorSpace(cur), checkedFormat, value));
}

}  // namespace usipost
