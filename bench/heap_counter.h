// Counts the process's heap allocations (every malloc, calloc and realloc, operator new
// included) and the peak of the bytes held, so that a benchmark can show what one export
// allocates and that it does not grow with the job.
#pragma once

#include <cstddef>

namespace usipost::bench {

struct HeapCounts {
  long allocations;       // calls that allocated since the window opened
  std::size_t peakBytes;  // most bytes held at once beyond those held when the window opened
};

// Opens a counting window (one at a time) and closes it with what happened inside.
void OpenHeapWindow();
HeapCounts CloseHeapWindow();

}  // namespace usipost::bench
