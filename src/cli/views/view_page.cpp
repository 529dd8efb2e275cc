// The 3D view's file: template, scripts and data put together.
#include "cli/views/view_page.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/files/replaced_file.h"
#include "cli/reporting/host_messages.h"
#include "cli/text/text_escape.h"
#include "cli/reporting/scan_progress.h"

namespace usipost::cli {

// Embedded at build time (generated view_assets.cpp).
extern const char kViewPageTemplate[];
extern const char kThreeJs[];
extern const char kThreeOrbitControlsJs[];

namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

template <typename T>
std::string PackedArray(const std::vector<T>& values) {
  return "\"" + Base64(values.data(), values.size() * sizeof(T)) + "\"";
}

std::string Number(double v) { return DoubleText(std::round(v * 1e6) / 1e6); }

// The data object of the page, as JSON: only numbers and base64 texts.
std::string ViewData(const ProgramGeometry& g, const ViewGeometry& v) {
  std::string data = "{\n\"extents\": {\"min\": [" + Number(g.min.x) + ", " + Number(g.min.y) +
                     ", " + Number(g.min.z) + "], \"max\": [" + Number(g.max.x) + ", " +
                     Number(g.max.y) + ", " + Number(g.max.z) + "]},\n\"toolpaths\": [";
  int mostPasses = 0;
  for (std::size_t i = 0; i < g.toolpaths.size(); ++i) {
    const PlotToolpath& t = g.toolpaths[i];
    data += std::string(i ? ", " : "") + "{\"tool\": " + std::to_string(t.toolNumber) +
            ", \"passes\": " + std::to_string(t.passes) + "}";
    mostPasses = std::max(mostPasses, t.passes);
  }
  data += "],\n\"mostPasses\": " + std::to_string(mostPasses) + ",\n\"counts\": {\"rapids\": " +
          std::to_string(g.rapids) + ", \"feeds\": " + std::to_string(g.feeds) + ", \"arcs\": " +
          std::to_string(g.arcs) + ", \"arcsWithoutCentre\": " + std::to_string(g.arcsWithoutCentre) +
          ", \"records\": " + std::to_string(g.rapids + g.feeds + g.arcs) + "},\n\"groupList\": [";
  for (std::size_t i = 0; i < v.groups.size(); ++i) {
    const SegmentGroup& s = v.groups[i];
    data += std::string(i ? ", " : "") + "{\"toolpath\": " + std::to_string(s.toolpath) +
            ", \"pass\": " + std::to_string(s.pass) +
            ", \"kind\": " + std::to_string(static_cast<int>(s.kind)) + "}";
  }
  data += "],\n\"positions\": " + PackedArray(v.positions) + ",\n\"offsets\": " +
          PackedArray(v.offsets) + ",\n\"codes\": " + PackedArray(v.codes) + ",\n\"groups\": " +
          PackedArray(v.groupOf) + "\n}";
  return data;
}

// The template with each marker replaced, in the order they stand in it.
bool FillTemplate(std::string_view page, const std::vector<std::pair<std::string_view, std::string_view>>& fills,
                  std::FILE* out) {
  std::size_t at = 0;
  while (at < page.size()) {
    std::size_t next = std::string_view::npos;
    const std::pair<std::string_view, std::string_view>* fill = nullptr;
    for (const auto& f : fills) {
      const std::size_t found = page.find(f.first, at);
      if (found < next) next = found, fill = &f;
    }
    const std::size_t end = fill != nullptr ? next : page.size();
    if (std::fwrite(page.data() + at, 1, end - at, out) != end - at) return false;
    if (fill == nullptr) break;
    if (std::fwrite(fill->second.data(), 1, fill->second.size(), out) != fill->second.size()) return false;
    at = end + fill->first.size();
  }
  return true;
}

}  // namespace

bool ViewPageAvailable() { return kThreeJs[0] != '\0' && kThreeOrbitControlsJs[0] != '\0'; }

std::string Base64(const void* data, std::size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string text;
  text.reserve((n + 2) / 3 * 4);
  for (std::size_t i = 0; i < n; i += 3) {
    const unsigned a = bytes[i], b = i + 1 < n ? bytes[i + 1] : 0, c = i + 2 < n ? bytes[i + 2] : 0;
    const unsigned triple = (a << 16) | (b << 8) | c;
    text += kBase64Digits[(triple >> 18) & 63];
    text += kBase64Digits[(triple >> 12) & 63];
    text += i + 1 < n ? kBase64Digits[(triple >> 6) & 63] : '=';
    text += i + 2 < n ? kBase64Digits[triple & 63] : '=';
  }
  return text;
}

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

bool WriteViewPage(const std::string& path, bool force, const std::string& title,
                   const ProgramGeometry& g, const ViewGeometry& v, std::string& error) {
  if (!ViewPageAvailable()) {
    error = "this usipost was built without three.js (Debian package libjs-three)";
    return false;
  }
  ReplacedFile page;
  if (!OpenReplacedFile(page, path, force, &error)) return false;
  const std::string escapedTitle = HtmlEscaped(DisplayText(title));
  const std::string data = ViewData(g, v);
  const bool filled = FillTemplate(kViewPageTemplate,
                                   {{"@TITLE@", escapedTitle},
                                    {"/*@THREE_JS@*/", kThreeJs},
                                    {"/*@ORBIT_CONTROLS_JS@*/", kThreeOrbitControlsJs},
                                    {"/*@VIEW_DATA@*/", data}},
                                   page.file);
  if (!filled) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    AbandonReplacedFile(page);
    return false;
  }
  return CommitReplacedFile(page, &error);
}

bool WriteProgramView(const ProgramSource& source, const std::string& program,
                      const std::string& page, bool force, std::string& error) {
  ProgramGeometry geometry;
  ProgramSplit split;
  ScanProgress progress = StartScanProgress("view");
  progress.stage = "reading";
  bool ok = ScanMoves(source, program, geometry, split, nullptr, &progress, error);
  auto view = std::make_unique<ViewGeometry>();
  if (ok) {
    StartViewGeometry(*view, geometry);
    progress.stage = "packing";
    ProgramGeometry again;
    ok = ScanMoves(source, program, again, split,
                   [&](const PlotMove& m) { AddViewMove(*view, m); }, &progress, error);
    FinishViewGeometry(*view);
  }
  EndScanProgress(progress);
  return ok && WriteViewPage(page, force, program, geometry, *view, error);
}

}  // namespace usipost::cli
