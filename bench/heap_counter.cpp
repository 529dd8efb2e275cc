// The heap counter behind heap_counter.h: the benchmark program's own malloc family, passing each
// call to the C library's allocator and keeping the counts (single-threaded benchmarks only).
#include "heap_counter.h"

#include <malloc.h>

extern "C" {
// The wrappers below call these glibc entry points because calling malloc or free by name would
// re-enter the wrappers.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

long allocations = 0;
std::size_t heldBytes = 0;
std::size_t peakBytes = 0;

// Counts the usable size, not the requested one, so that Released can subtract the same figure
// without storing sizes.
void Held(void* block) {
  if (block == nullptr) return;
  heldBytes += malloc_usable_size(block);
  if (heldBytes > peakBytes) peakBytes = heldBytes;
}

void Released(void* block) {
  if (block != nullptr) heldBytes -= malloc_usable_size(block);
}

long windowAllocations = 0;
std::size_t windowHeld = 0;

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  void* block = __libc_malloc(size);
  ++allocations;
  Held(block);
  return block;
}

void* calloc(std::size_t count, std::size_t size) {
  void* block = __libc_calloc(count, size);
  ++allocations;
  Held(block);
  return block;
}

void* realloc(void* block, std::size_t size) {
  // This comes before the call because the old block may be gone afterwards and its size
  // unreadable.
  Released(block);
  void* moved = __libc_realloc(block, size);
  ++allocations;
  // A null result with a nonzero size leaves the old block alive, so it is counted again; with
  // size 0 it was freed.
  Held(moved != nullptr ? moved : (size == 0 ? nullptr : block));
  return moved;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  void* block = __libc_memalign(alignment, size);
  ++allocations;
  Held(block);
  return block;
}

void* memalign(std::size_t alignment, std::size_t size) { return aligned_alloc(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* block = aligned_alloc(alignment, size);
  if (block == nullptr) return 12;  // ENOMEM
  *out = block;
  return 0;
}

void free(void* block) {
  Released(block);
  __libc_free(block);
}

}  // extern "C"

namespace usipost::bench {

void OpenHeapWindow() {
  windowAllocations = allocations;
  windowHeld = heldBytes;
  // The peak restarts from the bytes now held: with 1000 held at opening and a high of 1500,
  // closing reports 500, even if only 1200 remain held.
  peakBytes = heldBytes;
}

HeapCounts CloseHeapWindow() {
  return HeapCounts{allocations - windowAllocations, peakBytes - windowHeld};
}

}  // namespace usipost::bench
