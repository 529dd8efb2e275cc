// The usipost command: a host for the module on files, with a tool database, and views of what
// came out. Dispatches to the commands of the command table, and checks at the end that all it
// wrote to standard output got there.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands/command_table.h"
#include "cli/commands/help_documents.h"
#include "cli/files/interruption.h"
#include "cli/reporting/host_messages.h"
#include "cli/reporting/standard_output.h"

namespace {

using namespace usipost::cli;

int Dispatch(int argc, char** argv) {
  if (argc < 2) {
    PrintCommandList(stderr);
    return 2;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    PrintCommandList(stdout);
    return 0;
  }
  if (first == "--version") return PrintVersion();
  // Made at build time into the manual page and the completion script.
  if (first == "--manual") {
    PrintManualPage(stdout);
    return 0;
  }
  if (first == "--completion") {
    if (argc == 3 && PrintCompletion(argv[2], stdout)) return 0;
    PrintError("--completion takes a shell: bash");
    return 2;
  }
  if (const Command* command = FindCommand(first)) return command->run(argc - 2, argv + 2);
  const std::string nearest = NearestCommand(first);
  PrintError("unknown command " + first + (nearest.empty() ? "" : "; did you mean " + nearest + "?"));
  PrintHint("'usipost --help' lists the commands");
  return 2;
}

// Whatever went to standard output must have arrived: a full disk is a failure of the command,
// not a success with output lost; told once, with the reason of the first write that failed. A
// reader that closed the pipe wanted no more: that ends the command quietly.
int CheckStandardOutput(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int noted = StandardOutputError();
  const int error = noted != 0 ? noted : errno != 0 ? errno : EIO;
  if (flushed && !std::ferror(stdout)) return status;
  if (error == EPIPE) return status;
  if (!StandardOutputFailureTold())
    PrintError(std::string("cannot write to standard output: ") + std::strerror(error));
  return status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
  EndOnStopSignals();  // a stop signal ends any command, its unfinished files removed
  return CheckStandardOutput(Dispatch(argc, argv));
}
