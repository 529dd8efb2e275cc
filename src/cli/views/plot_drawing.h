// Drawing a program's geometry with cairo: the top view (X, Y) above the side view (X, Z) at one
// scale in machine units, rapids dashed, feed moves solid, arc records marked at their end
// points, one colour per toolpath or per depth pass, with the extents, a scale bar and a legend.
// Writes SVG, PNG or PDF.
#pragma once

#include <cstdio>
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

// The format named by --format (svg, png, pdf); false for any other.
bool PlotFormatNamed(const std::string& name, PlotFormat& format);

// Draws `geometry` into `out` (the picture `path`, named in errors); false with `error` when
// cairo could not write it.
bool DrawProgram(const ProgramGeometry& geometry, const PlotOptions& options, std::FILE* out,
                 const std::string& path, std::string& error);

}  // namespace usipost::cli
