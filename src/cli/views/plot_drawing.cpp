// The cairo drawing of the plot command.
#include "cli/views/plot_drawing.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/text/text_escape.h"
#include "cli/reporting/standard_output.h"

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

// How a move is stroked: rapids dashed and faint, feeds and arcs around a known centre solid,
// arcs known only by their end points as a dotted chord.
enum class Stroke { Rapid, Feed, Chord };

struct StrokeStyle {
  double width;        // line width
  double alpha;        // opacity
  double dash[2];      // on, off; {0, 0} solid
};

constexpr StrokeStyle kStrokeStyles[] = {
    {0.8, 0.55, {5.0, 4.0}},  // Rapid
    {1.4, 1.0, {0, 0}},       // Feed
    {1.4, 1.0, {1.2, 2.4}},   // Chord
};

void SetStroke(cairo_t* cr, Stroke stroke, const Colour& c) {
  const StrokeStyle& s = kStrokeStyles[static_cast<int>(stroke)];
  cairo_set_source_rgba(cr, c.r, c.g, c.b, s.alpha);
  cairo_set_line_width(cr, s.width);
  cairo_set_dash(cr, s.dash, s.dash[0] > 0 ? 2 : 0, 0);
}

constexpr double kMergeDistance = 0.1;  // page units a merged run may stray from its line
constexpr double kLongestCoverageTest = 1024;  // page units: longer segments are always drawn
constexpr std::size_t kPointsPerStroke = 8192;  // a path is stroked when it holds this many
constexpr int kStyles = kPaletteSize * 3;      // colour * 3 + stroke

// A run remembers this many of the points it passed; beyond, every second one is forgotten,
// so that a long straight run costs little and its line still follows where it went.
constexpr std::size_t kRunPoints = 32;

// The path of one style being gathered: x, y pairs on the page, NaN pairs where it breaks. The
// moves come in as a run: points that stay within the merge distance of one straight line
// from the run's anchor become that line.
struct StylePath {
  std::vector<double> points;
  bool broken = true;              // the next line drawn starts a new piece at the anchor
  bool placed = false;             // the anchor is set
  double anchorX = 0, anchorY = 0;  // where the run starts (the last point drawn or moved to)
  bool pending = false;            // the run has an end not yet drawn
  double endX = 0, endY = 0;       // that end
  std::vector<std::pair<double, double>> inner;  // points the run passed on its way
};

// One view's moves on their way to cairo: the moves of one style gather into one path (each
// style its own, so that alternating feeds and rapids do not cut it into pieces), runs that
// stay within a fraction of a unit of a straight line merge into it, and lines over page units
// that already show the same style are left out. The picture so stays about as large as what
// it shows, whatever the program's size.
struct ViewStrokes {
  const View* view = nullptr;
  bool side = false;                 // X, Z instead of X, Y
  StylePath paths[kStyles];
  int gridWidth = 0, gridHeight = 0;
  std::vector<std::uint64_t> covered;  // per style and page unit: the style was drawn there
};

void InitStrokes(ViewStrokes& v, const View& view, bool side) {
  v.view = &view;
  v.side = side;
  v.gridWidth = static_cast<int>(std::ceil(view.width)) + 1;
  v.gridHeight = static_cast<int>(std::ceil(view.height)) + 1;
  const std::size_t cells = static_cast<std::size_t>(v.gridWidth) * v.gridHeight;
  v.covered.assign((cells * kStyles + 63) / 64, 0);
}

// Marks the page units a line crosses as drawn in its style; true when any was not yet. The
// line is walked in steps of at most one unit, in 16.16 fixed point: this runs for every line.
bool Cover(ViewStrokes& v, int style, double x0, double y0, double x1, double y1) {
  const double length = std::hypot(x1 - x0, y1 - y0);
  if (length > kLongestCoverageTest) return true;
  const int steps = static_cast<int>(std::ceil(length)) + 1;
  const std::size_t cells = static_cast<std::size_t>(v.gridWidth) * v.gridHeight;
  const std::size_t plane = style * cells;
  constexpr double kOne = 65536.0;
  std::int64_t x = std::llround((x0 - v.view->left) * kOne), y = std::llround((y0 - v.view->top) * kOne);
  const std::int64_t dx = std::llround((x1 - x0) * kOne / steps), dy = std::llround((y1 - y0) * kOne / steps);
  bool changed = false;
  for (int k = 0; k <= steps; ++k, x += dx, y += dy) {
    const std::int64_t gx = x >> 16, gy = y >> 16;
    if (gx < 0 || gy < 0 || gx >= v.gridWidth || gy >= v.gridHeight) continue;
    const std::size_t bit = plane + static_cast<std::size_t>(gy) * v.gridWidth + static_cast<std::size_t>(gx);
    std::uint64_t& word = v.covered[bit >> 6];
    const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
    changed |= (word & mask) == 0;
    word |= mask;
  }
  return changed;
}

// Draws the run's line (unless the page shows it already) and starts the next run at its end.
void EndRun(ViewStrokes& v, int style) {
  StylePath& path = v.paths[style];
  if (!path.pending) return;
  if (Cover(v, style, path.anchorX, path.anchorY, path.endX, path.endY)) {
    if (path.broken) {
      const double gap = std::nan("");
      path.points.insert(path.points.end(), {gap, gap, path.anchorX, path.anchorY});
      path.broken = false;
    }
    path.points.insert(path.points.end(), {path.endX, path.endY});
  } else {
    path.broken = true;
  }
  path.anchorX = path.endX, path.anchorY = path.endY;
  path.pending = false;
  path.inner.clear();
}

void StrokePath(cairo_t* cr, ViewStrokes& v, int style) {
  EndRun(v, style);
  StylePath& path = v.paths[style];
  if (!path.points.empty()) {
    cairo_save(cr);
    cairo_rectangle(cr, v.view->left, v.view->top, v.view->width, v.view->height);
    cairo_clip(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (std::size_t i = 0; i + 1 < path.points.size(); i += 2) {
      if (std::isnan(path.points[i])) {
        cairo_move_to(cr, path.points[i + 2], path.points[i + 3]);  // a gap is followed by a point
        i += 2;
      } else {
        cairo_line_to(cr, path.points[i], path.points[i + 1]);
      }
    }
    SetStroke(cr, static_cast<Stroke>(style % 3), ColourOf(style / 3));
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  path.points.clear();
  path.broken = true;  // the next piece starts at the anchor again
}

void StrokeAll(cairo_t* cr, ViewStrokes& v) {
  for (int style = 0; style < kStyles; ++style) StrokePath(cr, v, style);
}

double DistanceToLine(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0, 1.0) : 0;
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Starts the style's path at the page point (x, y) unless it already ends there.
void MoveTo(ViewStrokes& v, int style, double x, double y) {
  StylePath& path = v.paths[style];
  const double endX = path.pending ? path.endX : path.anchorX;
  const double endY = path.pending ? path.endY : path.anchorY;
  if (path.placed && std::hypot(x - endX, y - endY) < kMergeDistance) return;  // goes on
  EndRun(v, style);
  path.anchorX = x, path.anchorY = y;
  path.placed = true;
  path.broken = true;
}

// Draws the style's path on to the page point (x, y).
void LineTo(cairo_t* cr, ViewStrokes& v, int style, double x, double y) {
  StylePath& path = v.paths[style];
  if (path.pending) {
    bool straight = DistanceToLine(path.endX, path.endY, path.anchorX, path.anchorY, x, y) <= kMergeDistance;
    for (std::size_t i = 0; straight && i < path.inner.size(); ++i) {
      straight = DistanceToLine(path.inner[i].first, path.inner[i].second, path.anchorX,
                                path.anchorY, x, y) <= kMergeDistance;
    }
    if (straight) {
      if (path.inner.size() == kRunPoints) {
        for (std::size_t i = 0; i < kRunPoints / 2; ++i) path.inner[i] = path.inner[2 * i + 1];
        path.inner.resize(kRunPoints / 2);
      }
      path.inner.push_back({path.endX, path.endY});
    } else {
      EndRun(v, style);
    }
  }
  path.pending = true;
  path.endX = x, path.endY = y;
  if (path.points.size() >= 2 * kPointsPerStroke) StrokePath(cr, v, style);
}

// Page units per segment of an arc drawn as a chain: round at any zoom the page allows.
constexpr double kArcStep = 2.0;
constexpr int kMostArcSegments = 256;

void AddMove(cairo_t* cr, ViewStrokes& v, const PlotMove& m, ColourBy colourBy) {
  const View& view = *v.view;
  const int colour = ((ColourIndex(m, colourBy) % kPaletteSize) + kPaletteSize) % kPaletteSize;
  const Stroke stroke = m.kind == MoveKind::Rapid ? Stroke::Rapid
                        : (m.kind == MoveKind::Arc && !m.hasCentre) ? Stroke::Chord
                                                                    : Stroke::Feed;
  const int style = colour * 3 + static_cast<int>(stroke);
  auto page = [&](const Point3& p, double& x, double& y) {
    x = view.U(p.x);
    y = view.V(v.side ? p.z : p.y);
  };
  double x, y;
  page(m.from, x, y);
  MoveTo(v, style, x, y);
  double start, sweep, radius;
  if (ArcOf(m, start, sweep, radius)) {
    const double pageLength = std::fabs(sweep) * radius * view.scale;
    const int n = std::clamp(static_cast<int>(std::ceil(pageLength / kArcStep)), 1, kMostArcSegments);
    for (int k = 1; k <= n; ++k) {
      page(k == n ? m.to : PointOnArc(m, start, sweep, radius, static_cast<double>(k) / n), x, y);
      LineTo(cr, v, style, x, y);
    }
    return;
  }
  page(m.to, x, y);
  LineTo(cr, v, style, x, y);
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

// One line of the legend's line styles: a sample stroke and its text.
void LegendStroke(cairo_t* cr, Stroke stroke, double x, double y, const std::string& text) {
  SetStroke(cr, stroke, ColourOf(0));
  cairo_move_to(cr, x, y - 4);
  cairo_line_to(cr, x + 24, y - 4);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  Text(cr, x + 30, y, kTextSize, text);
}

std::string ToolpathLabel(const PlotToolpath& t, int index) {
  std::string label = "toolpath " + std::to_string(index + 1);
  if (t.toolNumber >= 0) label += ", T" + std::to_string(t.toolNumber);
  return label + ", " + std::to_string(t.passes) + (t.passes == 1 ? " pass" : " passes");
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
    const std::string label = o.colourBy == ColourBy::Toolpath ? ToolpathLabel(g.toolpaths[i], i)
                                                               : "pass " + std::to_string(i + 1);
    Text(cr, x + 20, y, kTextSize, label);
    y += 16;
  }
  if (entries > shown) {
    Text(cr, x, y, kTextSize, "... " + std::to_string(entries - shown) + " more");
    y += 16;
  }
  if (!g.passesNoted && g.Passes() > static_cast<int>(g.toolpaths.size())) {
    Text(cr, x, y, kTextSize, "passes guessed (no listing)");
    y += 16;
  }
  y += 12;
  LegendStroke(cr, Stroke::Rapid, x, y, "rapid (" + std::to_string(g.rapids) + ")");
  y += 16;
  LegendStroke(cr, Stroke::Feed, x, y, "feed (" + std::to_string(g.feeds) + ")");
  y += 16;
  LegendStroke(cr, Stroke::Feed, x, y,
               "arc (" + std::to_string(g.arcs - g.arcsWithoutCentre) + ")");
  y += 16;
  if (g.arcsWithoutCentre > 0) {
    LegendStroke(cr, Stroke::Chord, x, y,
                 "arc, centre unknown (" + std::to_string(g.arcsWithoutCentre) + ")");
    y += 16;
  }
  y += 12;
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

bool DrawPage(cairo_t* cr, const ProgramGeometry& g, const PlotOptions& o, const MoveSource& moves,
              std::string& error) {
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
  DrawFrame(cr, side, g, true, "side view: X to the right, Z up");
  auto strokes = std::make_unique<ViewStrokes[]>(2);
  ViewStrokes& topStrokes = strokes[0];
  ViewStrokes& sideStrokes = strokes[1];
  InitStrokes(topStrokes, top, false);
  InitStrokes(sideStrokes, side, true);
  const bool read = moves(
      [&](const PlotMove& m) {
        AddMove(cr, topStrokes, m, o.colourBy);
        AddMove(cr, sideStrokes, m, o.colourBy);
      },
      error);
  StrokeAll(cr, topStrokes);
  StrokeAll(cr, sideStrokes);
  DrawScaleBar(cr, top, side.left, side.top + side.height + 20);
  DrawLegend(cr, g, o, areaLeft + areaWidth + 25, areaTop + 6);
  return read;
}

// Where cairo writes the picture, with the system's reason of the first write that failed:
// cairo itself keeps only "write error".
struct PictureOut {
  std::FILE* file;
  int error = 0;
};

// cairo's output callback: the picture's bytes into the open file.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  PictureOut& out = *static_cast<PictureOut*>(closure);
  if (std::fwrite(data, 1, length, out.file) == length) return CAIRO_STATUS_SUCCESS;
  if (out.error == 0) out.error = errno;
  if (out.file == stdout) NoteStandardOutputFailure(errno, false);
  return CAIRO_STATUS_WRITE_ERROR;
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

bool DrawProgram(const ProgramGeometry& geometry, const PlotOptions& options,
                 const MoveSource& moves, std::FILE* out, const std::string& path,
                 std::string& error) {
  cairo_surface_t* surface = nullptr;
  PictureOut picture{out};
  switch (options.format) {
    case PlotFormat::Svg:
      surface = cairo_svg_surface_create_for_stream(WriteToFile, &picture, options.width, options.height);
      break;
    case PlotFormat::Pdf:
      surface = cairo_pdf_surface_create_for_stream(WriteToFile, &picture, options.width, options.height);
      break;
    case PlotFormat::Png:
      surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, options.width, options.height);
      break;
  }
  cairo_t* cr = cairo_create(surface);
  const bool read = DrawPage(cr, geometry, options, moves, error);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS && options.format == PlotFormat::Png) {
    status = cairo_surface_write_to_png_stream(surface, WriteToFile, &picture);
  }
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  // The font caches of cairo and fontconfig live until released; the command draws once.
  cairo_debug_reset_static_data();
  FcFini();
  if (!read) return false;
  if (status != CAIRO_STATUS_SUCCESS) {
    error = "cannot write " + path + ": " +
            (status == CAIRO_STATUS_WRITE_ERROR && picture.error != 0
                 ? std::strerror(picture.error)
                 : cairo_status_to_string(status));
    return false;
  }
  return true;
}

}  // namespace usipost::cli
