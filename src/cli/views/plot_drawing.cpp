// The cairo drawing of the plot command.
#include "cli/views/plot_drawing.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/reporting/text_escape.h"

namespace usipost::cli {
namespace {

constexpr double kMargin = 40;        // around the drawing
constexpr double kTitleHeight = 28;   // title line
constexpr double kViewGap = 46;       // between the views: the side view's caption
constexpr double kLegendWidth = 190;  // at the right
constexpr double kCaptionSize = 13;
constexpr double kTextSize = 11;

struct Colour {
  double r, g, b;
};

// Ten colours that stay apart on white.
constexpr Colour kPalette[] = {
    {0.12, 0.47, 0.71}, {0.84, 0.15, 0.16}, {0.17, 0.63, 0.17}, {1.00, 0.50, 0.05},
    {0.58, 0.40, 0.74}, {0.55, 0.34, 0.29}, {0.89, 0.47, 0.76}, {0.50, 0.50, 0.50},
    {0.74, 0.74, 0.13}, {0.09, 0.75, 0.81},
};
constexpr int kPaletteSize = sizeof kPalette / sizeof kPalette[0];

Colour ColourOf(int index) { return kPalette[((index % kPaletteSize) + kPaletteSize) % kPaletteSize]; }

// One view: the rectangle it occupies and how machine coordinates map into it.
struct View {
  double left, top, width, height;  // on the page
  double uMin, vMin;                // machine values at the left and bottom edges
  double scale;                     // page units per machine unit
  double U(double u) const { return left + (u - uMin) * scale; }
  double V(double v) const { return top + height - (v - vMin) * scale; }
};

// A range that is never empty: a flat program gets some room around it.
void Widen(double& lo, double& hi, double room) {
  if (hi - lo < 1e-9) {
    lo -= room / 2;
    hi += room / 2;
  }
}

// A length of 1, 2 or 5 times a power of ten near `target`.
double NiceLength(double target) {
  const double power = std::pow(10.0, std::floor(std::log10(target)));
  for (double step : {1.0, 2.0, 5.0, 10.0}) {
    if (step * power >= target * 0.75) return step * power;
  }
  return 10.0 * power;
}

void Text(cairo_t* cr, double x, double y, double size, const std::string& text) {
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

std::string Range(const char* axis, double lo, double hi) {
  return std::string(axis) + " " + DoubleText(std::round(lo * 1e6) / 1e6) + " .. " +
         DoubleText(std::round(hi * 1e6) / 1e6);
}

int ColourIndex(const PlotMove& m, ColourBy by) {
  return by == ColourBy::Toolpath ? m.toolpath : m.pass;
}

void DrawMoves(cairo_t* cr, const ProgramGeometry& g, const View& view, bool side,
               ColourBy colourBy) {
  cairo_save(cr);
  cairo_rectangle(cr, view.left, view.top, view.width, view.height);
  cairo_clip(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double dash[] = {5.0, 4.0};
  for (const PlotMove& m : g.moves) {
    const Colour c = ColourOf(ColourIndex(m, colourBy));
    const double v0 = side ? m.from.z : m.from.y;
    const double v1 = side ? m.to.z : m.to.y;
    cairo_move_to(cr, view.U(m.from.x), view.V(v0));
    cairo_line_to(cr, view.U(m.to.x), view.V(v1));
    if (m.kind == MoveKind::Rapid) {
      cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.55);
      cairo_set_line_width(cr, 0.8);
      cairo_set_dash(cr, dash, 2, 0);
    } else {
      cairo_set_source_rgb(cr, c.r, c.g, c.b);
      cairo_set_line_width(cr, 1.4);
      cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_stroke(cr);
    if (m.kind == MoveKind::Arc) {
      // Records carry only the arc's end point: the chord is drawn and the end marked.
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_set_line_width(cr, 1.0);
      cairo_new_sub_path(cr);
      cairo_arc(cr, view.U(m.to.x), view.V(v1), 2.5, 0, 2 * M_PI);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

void DrawFrame(cairo_t* cr, const View& view, const ProgramGeometry& g, bool side,
               const std::string& caption) {
  // The view's border, and the extents of the program as a thin box.
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
  cairo_set_line_width(cr, 0.8);
  cairo_rectangle(cr, view.left, view.top, view.width, view.height);
  cairo_stroke(cr);
  if (!g.empty) {
    const double vMin = side ? g.min.z : g.min.y;
    const double vMax = side ? g.max.z : g.max.y;
    const double dash[] = {2.0, 2.0};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_rectangle(cr, view.U(g.min.x), view.V(vMax), (g.max.x - g.min.x) * view.scale,
                    (vMax - vMin) * view.scale);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  Text(cr, view.left, view.top - 8, kCaptionSize, caption);
}

void DrawScaleBar(cairo_t* cr, const View& view, double x, double y) {
  const double length = NiceLength(120.0 / view.scale);
  const double w = length * view.scale;
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_set_line_width(cr, 1.5);
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + w, y);
  cairo_move_to(cr, x, y - 4);
  cairo_line_to(cr, x, y + 4);
  cairo_move_to(cr, x + w, y - 4);
  cairo_line_to(cr, x + w, y + 4);
  cairo_stroke(cr);
  Text(cr, x, y + 16, kTextSize, DoubleText(length) + " machine units");
}

void DrawLegend(cairo_t* cr, const ProgramGeometry& g, const PlotOptions& o, double x, double y) {
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  Text(cr, x, y, kCaptionSize, o.colourBy == ColourBy::Toolpath ? "toolpaths" : "depth passes");
  y += 20;
  int entries = 0;
  if (o.colourBy == ColourBy::Toolpath) entries = static_cast<int>(g.toolpaths.size());
  for (const PlotToolpath& t : g.toolpaths) entries = std::max(entries, o.colourBy == ColourBy::Pass ? t.passes : 0);
  const int shown = std::min(entries, 20);
  for (int i = 0; i < shown; ++i) {
    const Colour c = ColourOf(i);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_rectangle(cr, x, y - 9, 14, 10);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    std::string label;
    if (o.colourBy == ColourBy::Toolpath) {
      label = "toolpath " + std::to_string(i + 1);
      const PlotToolpath& t = g.toolpaths[i];
      if (t.toolNumber >= 0) label += ", T" + std::to_string(t.toolNumber);
      label += ", " + std::to_string(t.passes) + (t.passes == 1 ? " pass" : " passes");
    } else {
      label = "pass " + std::to_string(i + 1);
    }
    Text(cr, x + 20, y, kTextSize, label);
    y += 16;
  }
  if (entries > shown) {
    Text(cr, x, y, kTextSize, "... " + std::to_string(entries - shown) + " more");
    y += 16;
  }
  y += 12;
  // The line styles.
  const Colour c = ColourOf(0);
  const double dash[] = {5.0, 4.0};
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
  cairo_set_line_width(cr, 0.8);
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, x, y - 4);
  cairo_line_to(cr, x + 24, y - 4);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  Text(cr, x + 30, y, kTextSize, "rapid (" + std::to_string(g.rapids) + ")");
  y += 16;
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
  cairo_set_line_width(cr, 1.4);
  cairo_move_to(cr, x, y - 4);
  cairo_line_to(cr, x + 24, y - 4);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  Text(cr, x + 30, y, kTextSize, "feed (" + std::to_string(g.feeds) + ")");
  y += 16;
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
  cairo_set_line_width(cr, 1.0);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + 12, y - 4, 2.5, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  Text(cr, x + 30, y, kTextSize, "arc end (" + std::to_string(g.arcs) + ")");
  y += 28;
  Text(cr, x, y, kCaptionSize, "extents");
  y += 18;
  if (g.empty) {
    Text(cr, x, y, kTextSize, "no moves");
    return;
  }
  Text(cr, x, y, kTextSize, Range("X", g.min.x, g.max.x));
  Text(cr, x, y + 16, kTextSize, Range("Y", g.min.y, g.max.y));
  Text(cr, x, y + 32, kTextSize, Range("Z", g.min.z, g.max.z));
}

void DrawPage(cairo_t* cr, const ProgramGeometry& g, const PlotOptions& o) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  Text(cr, kMargin, kMargin - 10, 15, o.title);

  double xMin = g.min.x, xMax = g.max.x, yMin = g.min.y, yMax = g.max.y;
  double zMin = g.min.z, zMax = g.max.z;
  const double largest = std::max({xMax - xMin, yMax - yMin, zMax - zMin, 1e-9});
  const double room = g.empty ? 10.0 : (largest > 1e-9 ? largest * 0.1 : 1.0);
  Widen(xMin, xMax, room);
  Widen(yMin, yMax, room);
  Widen(zMin, zMax, room);
  // A little air around the extents inside each view.
  const double pad = std::max({xMax - xMin, yMax - yMin, zMax - zMin}) * 0.03;
  xMin -= pad, xMax += pad, yMin -= pad, yMax += pad, zMin -= pad, zMax += pad;

  const double areaLeft = kMargin;
  const double areaTop = kMargin + kTitleHeight;
  const double areaWidth = std::max(50.0, o.width - 2 * kMargin - kLegendWidth);
  const double areaHeight = std::max(50.0, o.height - areaTop - kMargin - kViewGap - 30);
  const double scale = std::min(areaWidth / (xMax - xMin), areaHeight / ((yMax - yMin) + (zMax - zMin)));
  const View top{areaLeft, areaTop, (xMax - xMin) * scale, (yMax - yMin) * scale, xMin, yMin, scale};
  const View side{areaLeft, top.top + top.height + kViewGap, top.width, (zMax - zMin) * scale,
                  xMin, zMin, scale};

  DrawFrame(cr, top, g, false, "top view: X to the right, Y up");
  DrawMoves(cr, g, top, false, o.colourBy);
  DrawFrame(cr, side, g, true, "side view: X to the right, Z up");
  DrawMoves(cr, g, side, true, o.colourBy);
  DrawScaleBar(cr, top, side.left, side.top + side.height + 20);
  DrawLegend(cr, g, o, areaLeft + areaWidth + 25, areaTop + 6);
}

// cairo's output callback: the picture's bytes into the open file.
cairo_status_t WriteToFile(void* file, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(file)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool PlotFormatFor(const std::string& path, PlotFormat& format) {
  const std::size_t dot = path.rfind('.');
  return dot != std::string::npos && PlotFormatNamed(path.substr(dot + 1), format);
}

bool PlotFormatNamed(const std::string& name, PlotFormat& format) {
  std::string ext = name;
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "svg") {
    format = PlotFormat::Svg;
  } else if (ext == "png") {
    format = PlotFormat::Png;
  } else if (ext == "pdf") {
    format = PlotFormat::Pdf;
  } else {
    return false;
  }
  return true;
}

bool DrawProgram(const ProgramGeometry& geometry, const PlotOptions& options, std::FILE* out,
                 const std::string& path, std::string& error) {
  cairo_surface_t* surface = nullptr;
  switch (options.format) {
    case PlotFormat::Svg:
      surface = cairo_svg_surface_create_for_stream(WriteToFile, out, options.width, options.height);
      break;
    case PlotFormat::Pdf:
      surface = cairo_pdf_surface_create_for_stream(WriteToFile, out, options.width, options.height);
      break;
    case PlotFormat::Png:
      surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, options.width, options.height);
      break;
  }
  cairo_t* cr = cairo_create(surface);
  DrawPage(cr, geometry, options);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS && options.format == PlotFormat::Png) {
    status = cairo_surface_write_to_png_stream(surface, WriteToFile, out);
  }
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  // The font caches of cairo and fontconfig live until released; the command draws once.
  cairo_debug_reset_static_data();
  FcFini();
  if (status != CAIRO_STATUS_SUCCESS) {
    error = "cannot write " + path + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace usipost::cli
