// The argument handling shared by the reference commands.
#include "cli/commands/reference_command.h"

#include <string>

namespace usipost::cli {

// Refuses any file argument, then lets --markdown choose which of the command's two print
// functions runs; help and bad options have already ended the run inside ReadCommandLine.
int RunReferenceCommand(const ReferenceCommand& command, int argc, char** argv) {
  ParsedCommand cmd;
  if (int status = ReadCommandLine(argc, argv, *command.spec, &cmd); status >= 0) return status;
  if (!cmd.positional.empty()) {
    return UsageError(*command.spec, std::string(command.spec->name) + " takes no file");
  }
  if (cmd.switches.count("--markdown") > 0) {
    command.printMarkdown();
  } else {
    command.printPlain();
  }
  return 0;
}

}  // namespace usipost::cli
