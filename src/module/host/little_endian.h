// The byte order of the host's path records: packed, unaligned little-endian doubles, read and
// written whatever the machine's own order. Inline: the read runs six times per path record.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace usipost {

// The double stored in the 8 bytes at `at`. On a little-endian machine one copy reads it;
// elsewhere the bits are assembled byte by byte.
inline double ReadLittleEndianDouble(const unsigned char* at) {
  double value;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, at, sizeof value);
    return value;
  }
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Stores v as 8 little-endian bytes at `at`.
inline void WriteLittleEndianDouble(unsigned char* at, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

}  // namespace usipost
