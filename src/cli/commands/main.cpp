// The usipost command: a host for the module on files, with a tool database, and views of what
// came out. Dispatches to the subcommands of the table.
#include <cstdio>
#include <cstring>

#include "cli/commands/commands.h"

namespace {

struct Subcommand {
  const char* name;                 // as typed after "usipost"
  int (*run)(int argc, char** argv);
  const char* summary;              // one line for --help
};

constexpr Subcommand kSubcommands[] = {
    {"export", usipost::cli::RunExportCommand, "export a job with the module"},
    {"import", usipost::cli::RunImportCommand, "import a G-code program as a job"},
    {"tools", usipost::cli::RunToolsCommand, "manage the tool database"},
    {"decode", usipost::cli::RunDecodeCommand, "show a machine program as a table"},
    {"plot", usipost::cli::RunPlotCommand, "draw a machine program"},
    {"view", usipost::cli::RunViewCommand, "a machine program in 3D, as one HTML file"},
    {"check", usipost::cli::RunCheckCommand, "check a machine profile section"},
    {"keys", usipost::cli::RunKeysCommand, "list every profile key"},
    {"codes", usipost::cli::RunCodesCommand, "list every template code"},
    {"messages", usipost::cli::RunMessagesCommand, "list every host message the module sends"},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: usipost COMMAND [ARGS...]\n\ncommands:\n");
  for (const Subcommand& s : kSubcommands) std::fprintf(out, "  %-9s %s\n", s.name, s.summary);
  std::fprintf(out, "\n'usipost COMMAND --help' describes a command.\n\nexample:\n"
                    "  usipost export examples/job.json --profile examples/machine.ini --section MILL3 "
                    "--tools out/tools.db --out out\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const Subcommand& s : kSubcommands) {
    if (std::strcmp(argv[1], s.name) == 0) return s.run(argc - 2, argv + 2);
  }
  std::fprintf(stderr, "usipost: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
