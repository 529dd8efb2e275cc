// usipost view: a machine program in 3D, one self-contained HTML file for a browser.
#include <cstdio>
#include <string>

#include "cli/commands/arguments.h"
#include "cli/commands/commands.h"
#include "cli/views/program_source.h"
#include "cli/views/view_page.h"
#include "cli/reporting/text_escape.h"

namespace usipost::cli {
namespace {

constexpr char kViewHelp[] =
    "usage: usipost view FILE -o VIEW.html [program options]\n"
    "\n"
    "Writes a machine program as one HTML file that a browser opens from disk, with nothing\n"
    "fetched: the program in 3D in machine units (drag to orbit, right-drag to pan, wheel to\n"
    "zoom; top, front, side and iso views; fit), rapids dashed, feeds coloured by toolpath or\n"
    "by depth pass with a list to show or hide each, arcs drawn round about the centres the\n"
    "write listing notes (else as dotted chords, 'centre unknown'), the extents box with its\n"
    "dimensions, and a slider that replays the program, showing the tool and the record there.\n"
    "The geometry is simplified at 1/4000 of the extents, so a program of any size stays a\n"
    "file of a few MB that the browser draws at once.\n"
    "\n"
    "  -o, --output FILE      the page to write (.html)\n";

constexpr char kViewExample[] =
    "\n"
    "example:\n"
    "  usipost view out/PLATE-A12-1.nc -o out/PLATE-A12-1.html\n";

}  // namespace

int RunViewCommand(int argc, char** argv) {
  Arguments args{argc, argv};
  ProgramSource source;
  std::string output;
  while (args.More()) {
    if (args.Flag("--help") || args.Flag("-h")) {
      std::printf("%s%s%s", kViewHelp, kProgramSourceHelp, kViewExample);
      return 0;
    }
    if (args.Value("-o", output) || args.Value("--output", output)) {
    } else if (!source.Option(args)) {
      args.Other();
    }
  }
  if (!args.error.empty()) return UsageError("view", args.error);
  if (args.positional.size() != 1) return UsageError("view", "give one program FILE");
  if (output.empty()) return UsageError("view", "give the page with -o FILE.html");
  if (const std::string problem = source.Problem(); !problem.empty()) {
    return UsageError("view", problem);
  }
  if (!ViewPageAvailable()) {
    std::fprintf(stderr, "usipost view: this usipost was built without three.js "
                         "(Debian package libjs-three)\n");
    return 1;
  }
  std::string error;
  if (!WriteProgramView(source, args.positional[0], output, error)) {
    std::fprintf(stderr, "usipost view: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", output.c_str());
  return 0;
}

}  // namespace usipost::cli
