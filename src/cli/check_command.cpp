// Placeholder until the check command lands.
#include <cstdio>

#include "cli/commands.h"

namespace usipost::cli {

int RunCheckCommand(int, char**) {
  std::fprintf(stderr, "usipost: check is not available in this build\n");
  return 2;
}

}  // namespace usipost::cli
