// Placeholder until the block language lands.
#include "blocks/block_cursor.h"
namespace usipost {
void CursorCommit(BlockCursor&, int) {}
void CursorAppendText(BlockCursor&, const char*) {}
void CursorAppendDouble(BlockCursor&, const char*, double) {}
void CursorAppendInt(BlockCursor&, const char*, int) {}
}  // namespace usipost
