// Placeholder until the decode command lands.
#include <cstdio>

#include "cli/commands.h"

namespace usipost::cli {

int RunDecodeCommand(int, char**) {
  std::fprintf(stderr, "usipost: decode is not available in this build\n");
  return 2;
}

}  // namespace usipost::cli
