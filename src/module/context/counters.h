// Block, program and free counters step by amounts the profile chooses (Nincr, Pincr, FreeNo...)
// and may run for billions of writes: they wrap around as 32-bit two's-complement registers do,
// instead of overflowing, which C++ leaves undefined.
#pragma once

#include <cstdint>

namespace usipost {

inline int WrappingAdd(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace usipost
