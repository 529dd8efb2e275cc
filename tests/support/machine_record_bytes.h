// The 13 bytes of a machine record (its code, then three little-endian floats), for tests that
// write machine programs by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace usipost::testing {

inline std::string Record(int code, float x, float y, float z) {
  std::string bytes(1, static_cast<char>(code));
  for (float v : {x, y, z}) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 4; ++b) bytes += static_cast<char>((bits >> (8 * b)) & 0xFF);
  }
  return bytes;
}

}  // namespace usipost::testing
