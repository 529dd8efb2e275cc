// usipost help [COMMAND], the list of commands, and usipost --version.
#include <cstdio>
#include <string>

#include "cli/commands/command_table.h"
#include "cli/commands/commands.h"
#include "cli/commands/help_documents.h"
#include "cli/publishing/module_loader.h"
#include "cli/reporting/host_messages.h"
#include "usipost_version.h"

namespace usipost::cli {

// `extern` gives this constant external linkage, which a const at namespace scope does not have by
// default.
extern const CommandSpec kHelpCommand = {
    "help",
    "show the help of a command",
    "usipost help [COMMAND]",
    "Shows the help of COMMAND, as 'usipost COMMAND --help' does, or the list of commands.\n"
    "The manual page usipost(1) holds every command.",
    {},
    nullptr,
    "usipost help export",
};

void PrintCommandList(std::FILE* out) {
  std::fprintf(out, "usage: usipost COMMAND [ARGS...]\n       usipost --version | --help\n\n"
                    "commands:\n");
  // The lines come from the command table, so a new entry there is listed without a change here.
  // Names are padded to nine characters: "import" gets three spaces of padding before the
  // separating one, and a longer name would push its summary out of the column.
  for (const Command& c : Commands()) std::fprintf(out, "  %-9s %s\n", c.spec->name, c.spec->summary);
  std::fprintf(out, "\n'usipost help COMMAND' or 'usipost COMMAND --help' describes a command;\n"
                    "'man usipost' describes them all.\n\nexample:\n  %s\n",
               kExportCommand.example);
}

int PrintVersion() {
  std::printf("usipost %s (host ABI %d)\n", USIPOST_VERSION, USIPOST_HOST_ABI);
  const std::string module = DefaultModulePath();
  std::string ident, error;
  // One of the two strings is used, depending on the result. An unreadable module is printed as
  // part of the answer and the status stays 0, since the program's own version is still known.
  if (ReadModuleIdent(module, &ident, &error)) {
    std::printf("module %s: %s\n", ident.c_str(), DisplayText(module).c_str());
  } else {
    std::printf("module: %s\n", DisplayText(error).c_str());
  }
  return 0;
}

int RunHelpCommand(int argc, char** argv) {
  ParsedCommand cmd;
  if (int status = ReadCommandLine(argc, argv, kHelpCommand, &cmd); status >= 0) return status;
  // Asking for help without a name is a valid request, so the list goes to standard output with
  // status 0.
  if (cmd.positional.empty()) {
    PrintCommandList(stdout);
    return 0;
  }
  if (cmd.positional.size() > 1) return UsageError(kHelpCommand, "give one command");
  const Command* command = FindCommand(cmd.positional[0]);
  if (command == nullptr) {
    const std::string nearest = NearestCommand(cmd.positional[0]);
    // The suggestion is added only when NearestCommand returns a name; otherwise the message ends
    // after the unknown word.
    return UsageError(kHelpCommand, "unknown command " + cmd.positional[0] +
                                        (nearest.empty() ? "" : "; did you mean " + nearest + "?"));
  }
  PrintCommandHelp(*command->spec, stdout);
  return 0;
}

}  // namespace usipost::cli
