// The argument handling shared by the reference commands.
#include "cli/commands/reference_command.h"

#include <cstdio>
#include <string>

#include "cli/commands/arguments.h"

namespace usipost::cli {

int RunReferenceCommand(const ReferenceCommand& command, int argc, char** argv) {
  Arguments args{argc, argv};
  bool markdown = false;
  while (args.More()) {
    if (args.Flag("--help") || args.Flag("-h")) {
      std::fputs(command.help, stdout);
      return 0;
    }
    if (args.Flag("--markdown")) {
      markdown = true;
    } else {
      args.Other();
    }
  }
  if (!args.error.empty()) return UsageError(command.name, args.error);
  if (!args.positional.empty()) {
    return UsageError(command.name, std::string(command.name) + " takes no file");
  }
  if (markdown) {
    command.printMarkdown();
  } else {
    command.printPlain();
  }
  return 0;
}

}  // namespace usipost::cli
