// Drawing a program's geometry with cairo: the top view (X, Y) above the side view (X, Z) at one
// scale in machine units, rapids dashed, feed moves and arcs solid (an arc whose centre is
// unknown as its dotted chord), one colour per toolpath or per depth pass, with the extents, a
// scale bar and a legend. Writes SVG, PNG or PDF; the drawing is simplified at the picture's
// own resolution, so its size follows what it shows, not the program's length.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "cli/views/program_plot.h"

namespace usipost::cli {

enum class PlotFormat { Svg, Png, Pdf };
enum class ColourBy { Toolpath, Pass };

struct PlotOptions {
  PlotFormat format = PlotFormat::Svg;
  ColourBy colourBy = ColourBy::Toolpath;
  int width = 1200;   // pixels (PNG) or points (SVG, PDF)
  int height = 900;
  std::string title;  // shown at the top (the program's file name)
};

// The format named by a file's extension (.svg, .png, .pdf); false for any other.
bool PlotFormatFor(const std::string& path, PlotFormat& format);

// Hands every move of the program to `draw`, in order; false with `error` when the program
// could not be read.
using MoveSource = std::function<bool(const std::function<void(const PlotMove&)>& draw,
                                      std::string& error)>;

// The format named by --format (svg, png, pdf); false for any other.
bool PlotFormatNamed(const std::string& name, PlotFormat& format);

// Draws the program into `out` (the picture `path`, named in errors): `geometry` (its summary,
// from a first reading) sets the scale and the legend, `moves` reads it again for the drawing.
// False with `error` when the program could not be read or cairo could not write the picture.
bool DrawProgram(const ProgramGeometry& geometry, const PlotOptions& options,
                 const MoveSource& moves, std::FILE* out, const std::string& path,
                 std::string& error);

}  // namespace usipost::cli
