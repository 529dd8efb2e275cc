// Placeholder until the keys command lands.
#include <cstdio>

#include "cli/commands.h"

namespace usipost::cli {

int RunKeysCommand(int, char**) {
  std::fprintf(stderr, "usipost: keys is not available in this build\n");
  return 2;
}

}  // namespace usipost::cli
