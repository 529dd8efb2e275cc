// usipost plot: a machine program drawn in its top and side views, to SVG, PNG or PDF.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/commands/arguments.h"
#include "cli/commands/commands.h"
#include "cli/views/plot_drawing.h"
#include "cli/views/program_plot.h"
#include "cli/views/program_source.h"
#include "cli/views/scan_progress.h"
#include "cli/reporting/text_escape.h"

namespace usipost::cli {
namespace {

constexpr char kPlotHelp[] =
    "usage: usipost plot FILE -o PICTURE.svg|.png|.pdf [--colour-by toolpath|pass]\n"
    "                    [--size WIDTHxHEIGHT] [program options]\n"
    "\n"
    "Draws a machine program in machine units: the top view (X, Y) above the side view (X, Z),\n"
    "at one scale. Rapid traverses are dashed, feed moves solid. Arc records carry only their\n"
    "end point: an arc is drawn round about the centre that the write listing notes for it\n"
    "(usipost export --listing), else as its dotted chord, 'centre unknown' in the legend.\n"
    "Each toolpath (a new one begins at every toolpath header) or each depth pass gets its own\n"
    "colour; passes come from the listing, else they are guessed. The legend gives the\n"
    "toolpaths with their tools, the move counts and the extents; a scale bar shows the\n"
    "machine units. Programs of any size are read twice in flat memory; the drawing is\n"
    "simplified at the picture's resolution.\n"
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
  // Two readings: the first finds the extents and the legend, the second draws.
  ProgramGeometry geometry;
  ProgramSplit split;
  std::string error;
  ScanProgress progress = StartScanProgress("plot");
  progress.stage = "reading";
  if (!ScanMoves(source, path, geometry, split, nullptr, &progress, error)) {
    EndScanProgress(progress);
    std::fprintf(stderr, "usipost plot: %s\n", error.c_str());
    return 2;
  }
  if (!split.note.empty()) std::fprintf(stderr, "usipost plot: %s\n", split.note.c_str());
  options.title = path;
  progress.stage = "drawing";
  const MoveSource moves = [&](const std::function<void(const PlotMove&)>& draw, std::string& e) {
    ProgramGeometry again;
    ProgramSplit splitAgain;
    return ScanMoves(source, path, again, splitAgain, draw, &progress, e);
  };
  const bool drawn = DrawProgram(geometry, options, moves, output, error);
  EndScanProgress(progress);
  if (!drawn) {
    std::fprintf(stderr, "usipost plot: %s\n", error.c_str());
    return 1;
  }
  const int passes = geometry.Passes();
  const long long toolpaths = static_cast<long long>(geometry.toolpaths.size());
  std::printf("%s: %s, %s, %s, %s, %s", output.c_str(),
              Plural(toolpaths, "toolpath", "toolpaths").c_str(),
              Plural(passes, "depth pass", "depth passes").c_str(),
              Plural(geometry.rapids, "rapid", "rapids").c_str(),
              Plural(geometry.feeds, "feed move", "feed moves").c_str(),
              Plural(geometry.arcs, "arc", "arcs").c_str());
  if (geometry.arcsWithoutCentre > 0) {
    std::printf(" (%lld drawn as chords, centre unknown)", geometry.arcsWithoutCentre);
  }
  if (!geometry.empty) {
    std::printf("; extents X %s..%s Y %s..%s Z %s..%s", DoubleText(geometry.min.x).c_str(),
                DoubleText(geometry.max.x).c_str(), DoubleText(geometry.min.y).c_str(),
                DoubleText(geometry.max.y).c_str(), DoubleText(geometry.min.z).c_str(),
                DoubleText(geometry.max.z).c_str());
  }
  std::printf("\n");
  if (split.guesses > 0) {
    std::fprintf(stderr, "usipost plot: the program was split by structure with %lld guesses "
                         "(see usipost decode)\n", split.guesses);
  }
  return 0;
}

}  // namespace usipost::cli
