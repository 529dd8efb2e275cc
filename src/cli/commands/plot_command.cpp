// usipost plot: a machine program drawn in its top and side views, to SVG, PNG or PDF.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/commands/arguments.h"
#include "cli/commands/commands.h"
#include "cli/views/plot_drawing.h"
#include "cli/views/program_plot.h"
#include "cli/views/program_source.h"
#include "cli/reporting/text_escape.h"

namespace usipost::cli {
namespace {

constexpr char kPlotHelp[] =
    "usage: usipost plot FILE -o PICTURE.svg|.png|.pdf [--colour-by toolpath|pass]\n"
    "                    [--size WIDTHxHEIGHT] [program options]\n"
    "\n"
    "Draws a machine program in machine units: the top view (X, Y) above the side view (X, Z),\n"
    "at one scale. Rapid traverses are dashed, feed moves solid; arc records carry only their\n"
    "end point, so an arc is drawn as its chord with its end marked. Each toolpath (a new one\n"
    "begins at every header start record 0) or each depth pass gets its own colour. The legend\n"
    "gives the toolpaths with their tools, the move counts and the extents; a scale bar shows\n"
    "the machine units.\n"
    "\n"
    "  -o, --output FILE      the picture; its extension chooses SVG, PNG or PDF\n"
    "  --colour-by WHAT       toolpath (default) or pass\n"
    "  --size WxH             picture size in pixels or points (default 1200x900)\n";

constexpr char kPlotExample[] =
    "\n"
    "example:\n"
    "  usipost plot out/JOB1.nc -o out/JOB1.svg --colour-by pass\n";

bool ParseSize(const std::string& text, int& width, int& height) {
  char* end = nullptr;
  const long w = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || (*end != 'x' && *end != 'X')) return false;
  const char* rest = end + 1;
  const long h = std::strtol(rest, &end, 10);
  if (end == rest || *end != '\0' || w < 200 || h < 200 || w > 20000 || h > 20000) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

}  // namespace

int RunPlotCommand(int argc, char** argv) {
  Arguments args{argc, argv};
  ProgramSource source;
  PlotOptions options;
  std::string output, colourBy = "toolpath", size;
  while (args.More()) {
    if (args.Flag("--help") || args.Flag("-h")) {
      std::printf("%s%s%s", kPlotHelp, kProgramSourceHelp, kPlotExample);
      return 0;
    }
    if (args.Value("-o", output) || args.Value("--output", output) ||
        args.Value("--colour-by", colourBy) || args.Value("--size", size)) {
    } else if (!source.Option(args)) {
      args.Other();
    }
  }
  if (!args.error.empty()) return UsageError("plot", args.error);
  if (args.positional.size() != 1) return UsageError("plot", "give one program FILE");
  if (output.empty()) return UsageError("plot", "give the picture with -o FILE.svg or FILE.png");
  if (!PlotFormatFor(output, options.format)) {
    return UsageError("plot", "the picture must end in .svg, .png or .pdf: " + output);
  }
  if (colourBy == "toolpath") {
    options.colourBy = ColourBy::Toolpath;
  } else if (colourBy == "pass") {
    options.colourBy = ColourBy::Pass;
  } else {
    return UsageError("plot", "--colour-by takes toolpath or pass");
  }
  if (!size.empty() && !ParseSize(size, options.width, options.height)) {
    return UsageError("plot", "--size takes WIDTHxHEIGHT, each 200 to 20000");
  }
  if (const std::string problem = source.Problem(); !problem.empty()) {
    return UsageError("plot", problem);
  }
  const std::string path = args.positional[0];
  Program program;
  std::string error;
  if (!source.Load(path, program, error)) {
    std::fprintf(stderr, "usipost plot: %s\n", error.c_str());
    return 2;
  }
  if (!program.note.empty()) std::fprintf(stderr, "usipost plot: %s\n", program.note.c_str());
  const ProgramGeometry geometry = ProgramMoves(program);
  options.title = path;
  if (!DrawProgram(geometry, options, output, error)) {
    std::fprintf(stderr, "usipost plot: %s\n", error.c_str());
    return 1;
  }
  int passes = 0;
  for (const PlotToolpath& t : geometry.toolpaths) passes += t.passes;
  const long long toolpaths = static_cast<long long>(geometry.toolpaths.size());
  std::printf("%s: %s, %s, %s, %s, %s", output.c_str(),
              Plural(toolpaths, "toolpath", "toolpaths").c_str(),
              Plural(passes, "depth pass", "depth passes").c_str(),
              Plural(geometry.rapids, "rapid", "rapids").c_str(),
              Plural(geometry.feeds, "feed move", "feed moves").c_str(),
              Plural(geometry.arcs, "arc", "arcs").c_str());
  if (!geometry.empty) {
    std::printf("; extents X %s..%s Y %s..%s Z %s..%s", DoubleText(geometry.min.x).c_str(),
                DoubleText(geometry.max.x).c_str(), DoubleText(geometry.min.y).c_str(),
                DoubleText(geometry.max.y).c_str(), DoubleText(geometry.min.z).c_str(),
                DoubleText(geometry.max.z).c_str());
  }
  std::printf("\n");
  if (program.Guesses() > 0) {
    std::fprintf(stderr, "usipost plot: the program was split by structure with %d guesses "
                         "(see usipost decode)\n", program.Guesses());
  }
  return 0;
}

}  // namespace usipost::cli
