// Placeholder until the tools command lands.
#include <cstdio>

#include "cli/commands.h"

namespace usipost::cli {

int RunToolsCommand(int, char**) {
  std::fprintf(stderr, "usipost: tools is not available in this build\n");
  return 2;
}

}  // namespace usipost::cli
