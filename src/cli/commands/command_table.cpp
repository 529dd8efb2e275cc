// The rows of the command table, in the order --help lists them, and the global options.
#include "cli/commands/command_table.h"

#include <vector>

#include "cli/commands/commands.h"
#include "cli/text/json_reader.h"

namespace usipost::cli {
namespace {

const Command kCommands[] = {
    {&kExportCommand, RunExportCommand}, {&kImportCommand, RunImportCommand},
    {&kToolsCommand, RunToolsCommand},   {&kDecodeCommand, RunDecodeCommand},
    {&kPlotCommand, RunPlotCommand},     {&kViewCommand, RunViewCommand},
    {&kCheckCommand, RunCheckCommand},
    {&kKeysCommand, RunKeysCommand},     {&kCodesCommand, RunCodesCommand},
    {&kMessagesCommand, RunMessagesCommand}, {&kHelpCommand, RunHelpCommand},
};

// --manual and --completion make the documents at build time; they are left out of --help.
constexpr OptionSpec kGlobalOptions[] = {
    {"--help", "-h", nullptr, "show the commands"},
    {"--version", nullptr, nullptr, "show the versions of the command, the module and the ABI"},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands) {
    if (name == c.spec->name) return &c;
  }
  return nullptr;
}

std::string NearestCommand(const std::string& name) {
  std::vector<const char*> names;
  for (const Command& c : kCommands) names.push_back(c.spec->name);
  return NearestKey(name, names.data(), names.size());
}

std::span<const OptionSpec> GlobalOptions() { return kGlobalOptions; }

}  // namespace usipost::cli
