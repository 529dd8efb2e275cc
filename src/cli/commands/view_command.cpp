// usipost view: a machine program in 3D, one self-contained HTML file for a browser.
#include <cstdio>
#include <string>

#include "cli/options/command_line.h"
#include "cli/commands/commands.h"
#include "cli/reporting/host_messages.h"
#include "cli/text/text_escape.h"
#include "cli/programs/program_source.h"
#include "cli/views/view_page.h"

namespace usipost::cli {
namespace {

// Checks the command line and hands the program and the output path to WriteProgramView, which
// writes the page. The checks run from the cheapest on: arguments first, then the source options,
// then whether this build can make a page at all. Nothing is written before all of them have
// passed. A failure after the usage checks gives status 1, and success prints the page's path.
constexpr OptionSpec kViewOwnOptions[] = {
    {"--output", "-o", "FILE", "the page to write (.html)"},
    {"--force", nullptr, nullptr, "replace a page that already exists"},
};

constexpr auto kViewOptions = JoinOptions(kViewOwnOptions, kProgramSourceOptions);

}  // namespace

extern const CommandSpec kViewCommand = {
    "view",
    "a machine program in 3D, as one HTML file",
    "usipost view FILE -o VIEW.html [--force] [program options]",
    "Writes a machine program as one HTML file that a browser opens from disk, with nothing\n"
    "fetched: the program in 3D in machine units (drag to orbit, right-drag to pan, wheel to\n"
    "zoom; top, front, side and iso views; fit), rapids dashed, feeds coloured by toolpath or\n"
    "by depth pass with a list to show or hide each, arcs drawn round about the centres the\n"
    "write listing notes (else as dotted chords, 'centre unknown'), the extents box with its\n"
    "dimensions, and a slider that replays the program record by record, showing the tool and\n"
    "the record decoded. The records are packed and deflated in the page (a few bytes each);\n"
    "the first picture is an overview simplified at 1/1000 of the extents, and zooming in\n"
    "makes every segment in sight anew from the records, down to any size. The page appears\n"
    "under its name only once it is whole, never over an existing file unless --force.",
    kViewOptions,
    nullptr,
    "usipost view out/PLATE-A12-1.nc -o out/PLATE-A12-1.html",
};

int RunViewCommand(int argc, char** argv) {
  ParsedCommand cmd;
  // A status of 0 or more means the command is over already; only a negative one lets it go on.
  if (int status = ReadCommandLine(argc, argv, kViewCommand, &cmd); status >= 0) return status;
  ProgramSource source;
  source.Read(cmd);
  const std::string output = OptionValue(cmd, "--output", "");
  // This check must come before positional[0] is used further down.
  if (cmd.positional.size() != 1) return UsageError(kViewCommand, "give one program FILE");
  if (output.empty()) return UsageError(kViewCommand, "give the page with -o FILE.html");
  // The source options are judged as a whole once Read has taken them from the command line; an
  // empty text means they are usable.
  if (const std::string problem = source.Problem(); !problem.empty()) {
    return UsageError(kViewCommand, problem);
  }
  // Tested before WriteProgramView, so a build without the library fails at once instead of after
  // reading a large program.
  if (!ViewPageAvailable()) {
    PrintError("this usipost was built without three.js (Debian package libjs-three)");
    return 1;
  }
  std::string error;
  if (!WriteProgramView(source, cmd.positional[0], output, cmd.switches.count("--force") > 0, error)) {
    PrintError(error);
    return 1;
  }
  // The path goes to standard output alone and only on success, so a script can take it from
  // there.
  std::printf("%s\n", output.c_str());
  return 0;
}

}  // namespace usipost::cli
