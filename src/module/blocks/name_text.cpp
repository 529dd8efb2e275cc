// Printing a name into the block: copied byte for byte up to its terminator or its capacity,
// with every byte that is not part of a name replaced.
#include "module/blocks/name_text.h"

#include <cstring>

namespace usipost {

void AppendName(BlockCursor& cur, const char* name, std::size_t capacity) {
  const void* end = std::memchr(name, '\0', capacity);
  const std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - name) : capacity;
  if (n >= static_cast<std::size_t>(CursorSpace(cur))) {
    cur.overflow = 1;
    return;
  }
  char* out = CursorEnd(cur);
  for (std::size_t i = 0; i < n; ++i) out[i] = NameByte(name[i]);
  out[n] = '\0';
  cur.length += static_cast<int>(n);
}

}  // namespace usipost
