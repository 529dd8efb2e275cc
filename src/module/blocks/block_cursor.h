// The working state of one template expansion and the bounded appends every code uses: nothing is
// ever written past the 1024-byte block buffer; a block that would not fit is marked overflowed
// and refused when it ends.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

struct BlockCursor {
  const char* text;                 // the template, NUL-terminated
  int pos;                          // index of the next character to interpret
  char block[kBlockBufferSize];     // the block being built, NUL-terminated
  int length;                       // characters in block
  int numberLength;                 // characters of the block number at its start
  int afterFirst;                   // 1 once an item of the block was processed
  int overflow;                     // 1 when something did not fit in the block
  int ended;                        // 1 once the expansion is over (end of text or failed write)
  int writeFailed;                  // 1 when a block could not be written (already reported)
  int nonFinite;                    // 1 when a word was given an infinity or a not-a-number
  double nonFiniteValue;            // that value, for the message
};

// A code handler: entered on its code letter, consumes its characters, appends its text.
using CodeHandler = void (*)(ExportContext& ctx, BlockCursor& cur);

// Bytes free at the end of the block, terminator included.
inline int CursorSpace(const BlockCursor& cur) { return kBlockBufferSize - cur.length; }
inline char* CursorEnd(BlockCursor& cur) { return cur.block + cur.length; }

// The appends below never change afterFirst: each code handler sets it as its code requires.

// Takes the result of a formatter that wrote at CursorEnd: a count of characters, or -1 when the
// word did not fit (the block is then marked overflowed).
void CursorCommit(BlockCursor& cur, int written);

// Appends one character.
void CursorAppendChar(BlockCursor& cur, char c);

// Appends text (copied as it is, never used as a format).
void CursorAppendText(BlockCursor& cur, const char* text);

// Marks the block as refused when a value is an infinity or a not-a-number: no machine takes one
// as a word, and its printed letters would read as codes. True when the value may be printed.
inline bool CursorTakesValue(BlockCursor& cur, double value) {
  if (value - value == 0.0) return true;
  cur.nonFinite = 1;
  cur.nonFiniteValue = value;
  return false;
}

// Appends one value printed with a format already known to be safe for it.
void CursorAppendDouble(BlockCursor& cur, const char* checkedFormat, double value);
void CursorAppendInt(BlockCursor& cur, const char* checkedFormat, int value);

}  // namespace usipost
