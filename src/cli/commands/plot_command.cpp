// usipost plot: a machine program drawn in its top and side views, to SVG, PNG or PDF.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/options/command_line.h"
#include "cli/commands/commands.h"
#include "cli/files/replaced_file.h"
#include "cli/reporting/host_messages.h"
#include "cli/views/plot_drawing.h"
#include "cli/views/program_plot.h"
#include "cli/programs/program_source.h"
#include "cli/reporting/scan_progress.h"
#include "cli/text/text_escape.h"

namespace usipost::cli {
namespace {

// Draws a program by scanning it twice with ScanMoves. The first scan has no draw callback and
// fills ProgramGeometry with the extents, counts and toolpaths; the second is wrapped in a
// MoveSource given to DrawProgram and delivers the moves. All options are checked before the first
// scan, so a usage error costs no reading. The drawing goes into a ReplacedFile, which is
// committed only after DrawProgram succeeds, and the summary is printed last. The status is 2 when
// the first scan fails, 1 when the picture fails and 0 when it is done.
constexpr OptionSpec kPlotOwnOptions[] = {
    {"--output", "-o", "FILE", "the picture (- for standard output); its extension chooses SVG, PNG or PDF"},
    {"--format", nullptr, "svg|png|pdf", "the picture's format, when its name does not tell it"},
    {"--colour-by", nullptr, "toolpath|pass", "one colour per toolpath (default) or per depth pass"},
    {"--size", nullptr, "WIDTHxHEIGHT", "picture size in pixels or points (default 1200x900)"},
    {"--force", nullptr, nullptr, "replace a picture that already exists"},
};

constexpr auto kPlotOptions = JoinOptions(kPlotOwnOptions, kProgramSourceOptions);

}  // namespace

// A const at namespace scope is local to its source file by default; extern gives this one
// external linkage, so that other files can refer to it.
extern const CommandSpec kPlotCommand = {
    "plot",
    "draw a machine program",
    "usipost plot FILE|- -o PICTURE.svg|.png|.pdf|- [--format svg|png|pdf]\n"
    "       [--colour-by toolpath|pass] [--size WIDTHxHEIGHT] [--force] [program options]",
    "Draws a machine program in machine units: the top view (X, Y) above the side view (X, Z),\n"
    "at one scale. Rapid traverses are dashed, feed moves solid. Arc records carry only their\n"
    "end point: an arc is drawn round about the centre that the write listing notes for it\n"
    "(usipost export --listing), else as its dotted chord, 'centre unknown' in the legend.\n"
    "Each toolpath (a new one begins at every toolpath header) or each depth pass gets its own\n"
    "colour; passes come from the listing, else they are guessed. The legend gives the\n"
    "toolpaths with their tools, the move counts and the extents; a scale bar shows the\n"
    "machine units. Programs of any size are read twice in flat memory; the drawing is\n"
    "simplified at the picture's resolution. The picture appears under its name only once it\n"
    "is whole, never over an existing file unless --force; with -o - it goes to standard\n"
    "output (SVG unless --format says otherwise) and the summary to stderr.",
    kPlotOptions,
    nullptr,
    "usipost plot out/PLATE-A12-1.nc -o out/PLATE-A12-1.svg --colour-by pass",
};

namespace {

// Takes "1200x900" as two strtol runs: the first must stop at the x, the second starts just after
// it and must reach the end of the text. The outputs are written only once both numbers have
// passed, so a refused size leaves the caller's defaults as they were.
bool ParseSize(const std::string& text, int& width, int& height) {
  char* end = nullptr;
  const long w = std::strtol(text.c_str(), &end, 10);
  // An end that has not moved means no digits were read, as in "x900"; "1200" alone stops at the
  // terminator, which is no x either.
  if (end == text.c_str() || (*end != 'x' && *end != 'X')) return false;
  const char* rest = end + 1;
  const long h = std::strtol(rest, &end, 10);
  // The range is tested while the values are still long: a number too large for strtol comes back
  // as LONG_MAX and fails the upper bound, and the casts to int below cannot overflow.
  // "1200x900px" fails because the scan stops at the p.
  if (end == rest || *end != '\0' || w < 200 || h < 200 || w > 20000 || h > 20000) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// The picture into `output` ("-": standard output), whole or not at all.
bool WritePicture(const ProgramGeometry& geometry, const PlotOptions& options,
                  const MoveSource& moves, const std::string& output, bool force,
                  std::string& error) {
  ReplacedFile picture;
  // A failed open has already cleaned up after itself, so there is nothing to abandon here.
  if (!OpenReplacedFile(picture, output, force, &error)) return false;
  const std::string name = output == "-" ? "standard output" : output;
  // From here on the hidden file exists, so each way out must either abandon or commit it.
  if (!DrawProgram(geometry, options, moves, picture.file, name, error)) {
    AbandonReplacedFile(picture);
    return false;
  }
  // Buffered write errors and a final name taken in the meantime show up only here, so a finished
  // drawing is not yet a success.
  return CommitReplacedFile(picture, &error);
}

// The picture's options and its path from the command line: -1 when they are usable, else the
// usage error's status (the error told).
int ReadPlotOptions(ParsedCommand& cmd, const ProgramSource& source, PlotOptions& options,
                    std::string& output) {
  output = OptionValue(cmd, "--output", "");
  const std::string colourBy = OptionValue(cmd, "--colour-by", "toolpath");
  const std::string size = OptionValue(cmd, "--size", "");
  if (cmd.positional.size() != 1) return UsageError(kPlotCommand, "give one program FILE");
  if (output.empty()) return UsageError(kPlotCommand, "give the picture with -o FILE.svg or FILE.png");
  // An explicit --format wins over the extension: -o a.png --format svg writes SVG into a.png.
  // With "-" and no --format there is no name to judge by, and options.format keeps the default of
  // PlotOptions.
  if (cmd.values.count("--format")) {
    if (!PlotFormatNamed(cmd.values["--format"], options.format)) {
      return UsageError(kPlotCommand, "--format takes svg, png or pdf");
    }
  } else if (output != "-" && !PlotFormatFor(output, options.format)) {
    return UsageError(kPlotCommand, "the picture must end in .svg, .png or .pdf: " + output);
  }
  if (colourBy == "toolpath") {
    options.colourBy = ColourBy::Toolpath;
  } else if (colourBy == "pass") {
    options.colourBy = ColourBy::Pass;
  } else {
    return UsageError(kPlotCommand, "--colour-by takes toolpath or pass");
  }
  // Without --size the width and height of PlotOptions stand. "150x900" is refused here, since 150
  // is below the minimum.
  if (!size.empty() && !ParseSize(size, options.width, options.height)) {
    return UsageError(kPlotCommand, "--size takes WIDTHxHEIGHT, each 200 to 20000");
  }
  if (const std::string problem = source.Problem(); !problem.empty()) {
    return UsageError(kPlotCommand, problem);
  }
  return -1;
}

// The summary of the picture drawn: its name, the counts and the extents; on stderr when the
// picture went to standard output.
void PrintPlotSummary(const std::string& output, const ProgramGeometry& geometry) {
  // With the picture on standard output, a summary line there would end up inside the picture's
  // own bytes.
  std::FILE* summary = output == "-" ? stderr : stdout;
  const int passes = geometry.Passes();
  const long long toolpaths = static_cast<long long>(geometry.toolpaths.size());
  // The strings made by Plural are temporaries that live until the whole fprintf call is over, so
  // their c_str() pointers stay valid while it formats.
  std::fprintf(summary, "%s: %s, %s, %s, %s, %s", output == "-" ? "standard output" : output.c_str(),
              Plural(toolpaths, "toolpath", "toolpaths").c_str(),
              Plural(passes, "depth pass", "depth passes").c_str(),
              Plural(geometry.rapids, "rapid", "rapids").c_str(),
              Plural(geometry.feeds, "feed move", "feed moves").c_str(),
              Plural(geometry.arcs, "arc", "arcs").c_str());
  if (geometry.arcsWithoutCentre > 0) {
    std::fprintf(summary, " (%lld drawn as chords, centre unknown)", geometry.arcsWithoutCentre);
  }
  // A geometry marked empty has no meaningful min and max, so its extents are left out.
  if (!geometry.empty) {
    std::fprintf(summary, "; extents X %s..%s Y %s..%s Z %s..%s", DoubleText(geometry.min.x).c_str(),
                DoubleText(geometry.max.x).c_str(), DoubleText(geometry.min.y).c_str(),
                DoubleText(geometry.max.y).c_str(), DoubleText(geometry.min.z).c_str(),
                DoubleText(geometry.max.z).c_str());
  }
  std::fprintf(summary, "\n");
}

}  // namespace

int RunPlotCommand(int argc, char** argv) {
  ParsedCommand cmd;
  if (int status = ReadCommandLine(argc, argv, kPlotCommand, &cmd); status >= 0) return status;
  ProgramSource source;
  source.Read(cmd);
  PlotOptions options;
  std::string output;
  // ReadPlotOptions returns -1 to go on, so every status from 0 up ends the command. It also makes
  // sure of exactly one positional argument, which the next line relies on.
  if (int status = ReadPlotOptions(cmd, source, options, output); status >= 0) return status;
  const std::string path = cmd.positional[0];
  // Two readings: the first finds the extents and the legend, the second draws.
  ProgramGeometry geometry;
  ProgramSplit split;
  std::string error;
  ScanProgress progress = StartScanProgress("plot");
  progress.stage = "reading";
  // The null callback makes this a measuring pass: nothing is drawn, and no output file has been
  // opened yet, so an unreadable program leaves no trace on disk.
  if (!ScanMoves(source, path, geometry, split, nullptr, &progress, error)) {
    EndScanProgress(progress);
    PrintError(error);
    return 2;
  }
  if (!split.note.empty()) PrintWarning(split.note);
  options.title = path == "-" ? "standard input" : path;
  progress.stage = "drawing";
  // The drawing pass scans into a throwaway geometry and split, so the counts for the summary are
  // not touched and the split's note is not told twice. The lambda holds references to source,
  // path and progress, and is therefore valid only while this function runs.
  const MoveSource moves = [&](const std::function<void(const PlotMove&)>& draw, std::string& e) {
    ProgramGeometry again;
    ProgramSplit splitAgain;
    return ScanMoves(source, path, again, splitAgain, draw, &progress, e);
  };
  const bool drawn = WritePicture(geometry, options, moves, output, cmd.switches.count("--force") > 0, error);
  EndScanProgress(progress);
  if (!drawn) {
    // A failed standard output is told once, with its reason, when the command ends.
    if (output != "-" || !std::ferror(stdout)) PrintError(error);
    return 1;
  }
  PrintPlotSummary(output, geometry);
  // The guesses come from the first scan; they are told after the summary and do not change the
  // exit status.
  if (split.guesses > 0) {
    PrintWarning("the program was split by structure with " +
                 Plural(split.guesses, "guess", "guesses") + " (see usipost decode)");
  }
  return 0;
}

}  // namespace usipost::cli
