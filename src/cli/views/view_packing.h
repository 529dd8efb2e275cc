// Packing binary data into the 3D view's page: bytes compressed with zlib's deflate and written as
// base64 text, streamed, so that a page of any size is made in flat memory. The page inflates them
// with the browser's own DecompressionStream("deflate").
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdio>
#include <vector>

namespace usipost::cli {

struct PackedStream {
  std::FILE* out = nullptr;
  z_stream zip{};
  bool started = false;
  bool failed = false;
  std::vector<unsigned char> deflated;  // compressed bytes not yet written as base64
  std::size_t inBytes = 0;              // bytes packed so far
};

// Starts a stream written to `out` at zlib's compression `level` (1 fastest .. 9 smallest).
void StartPackedStream(PackedStream& s, std::FILE* out, int level);

// Packs `n` bytes.
void PackBytes(PackedStream& s, const void* data, std::size_t n);

// Packs zero bytes up to the next multiple of `alignment` of the bytes packed so far.
void PackPadding(PackedStream& s, std::size_t alignment);

// Ends the stream and writes what is left; false when compressing or writing failed.
bool FinishPackedStream(PackedStream& s);

}  // namespace usipost::cli
