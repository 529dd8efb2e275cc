// Placeholder until the export command lands.
#include <cstdio>

#include "cli/commands.h"

namespace usipost::cli {

int RunExportCommand(int, char**) {
  std::fprintf(stderr, "usipost: export is not available in this build\n");
  return 2;
}

}  // namespace usipost::cli
