// Placeholder until the plot command lands.
#include <cstdio>

#include "cli/commands.h"

namespace usipost::cli {

int RunPlotCommand(int, char**) {
  std::fprintf(stderr, "usipost: plot is not available in this build\n");
  return 2;
}

}  // namespace usipost::cli
