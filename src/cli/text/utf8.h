// UTF-8 sequence checking shared by the JSON reader and the message text conversion.
#pragma once

#include <cstddef>
#include <string_view>

namespace usipost::cli {

// Length of the valid UTF-8 sequence that starts at t[i] (a byte of 0x80 or more), or 0 for an
// invalid one (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
inline std::size_t Utf8SequenceLength(std::string_view t, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
  unsigned char b = byte(i);
  std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
  if (n == 0 || b > 0xF4 || i + n > t.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  unsigned char c = byte(i + 1);
  if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c > 0x9F) || (b == 0xF0 && c < 0x90) ||
      (b == 0xF4 && c > 0x8F)) {
    return 0;
  }
  return n;
}

}  // namespace usipost::cli
