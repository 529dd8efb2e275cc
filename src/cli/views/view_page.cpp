// The 3D view's file: template, scripts and data put together.
#include "cli/views/view_page.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/files/replaced_file.h"
#include "cli/reporting/host_messages.h"
#include "cli/views/view_record_table.h"
#include "module/module_surface.h"
#include "cli/text/text_escape.h"
#include "cli/reporting/scan_progress.h"

namespace usipost::cli {

// Embedded at build time (generated view_assets.cpp).
extern const char kViewPageTemplate[];
extern const char kThreeJs[];
extern const char kThreeOrbitControlsJs[];

namespace {

// zlib's default level, as the overview is far less data-bound than the record table, which uses
// the fastest.
constexpr int kOverviewCompression = 6;

// Keeps six decimals: 1.23456789 becomes 1.234568.
std::string Number(double v) { return DoubleText(std::round(v * 1e6) / 1e6); }

// `exact` skips the rounding. The grid's scale needs that: 0.0000153 would shrink to 0.000015, and
// the error would grow with the number of steps it is multiplied by.
std::string Triple(const Point3& p, bool exact = false) {
  const auto n = [&](double v) { return exact ? DoubleText(v) : Number(v); };
  return "[" + n(p.x) + ", " + n(p.y) + ", " + n(p.z) + "]";
}

// A JSON string that is safe inside a script element.
std::string ScriptString(std::string_view text) {
  std::string json = JsonStringFromLatin1(text), out;
  for (char c : json) out += c == '<' ? std::string("\\u003c") : std::string(1, c);
  return out;
}

template <typename T>
std::string JoinedNumbers(const std::vector<T>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
  return text;
}

// The page's description of the program and of its packed data, as JSON.
std::string ViewMeta(const ProgramGeometry& g, const ViewGeometry& v, const RecordTable& t) {
  // Reads the counts, codes and runs as they stand, so the view and the table must be finished
  // before this is called.
  std::string data = "{\n\"extents\": {\"min\": " + Triple(g.min) + ", \"max\": " + Triple(g.max) +
                     "},\n\"toolpaths\": [";
  int mostPasses = 0;
  for (std::size_t i = 0; i < g.toolpaths.size(); ++i) {
    const PlotToolpath& tp = g.toolpaths[i];
    data += std::string(i ? ", " : "") + "{\"tool\": " + std::to_string(tp.toolNumber) +
            ", \"passes\": " + std::to_string(tp.passes) + "}";
    mostPasses = std::max(mostPasses, tp.passes);
  }
  data += "],\n\"mostPasses\": " + std::to_string(mostPasses) + ",\n\"counts\": {\"rapids\": " +
          std::to_string(g.rapids) + ", \"feeds\": " + std::to_string(g.feeds) + ", \"arcs\": " +
          std::to_string(g.arcs) + ", \"arcsWithoutCentre\": " + std::to_string(g.arcsWithoutCentre) +
          ", \"moves\": " + std::to_string(g.rapids + g.feeds + g.arcs) + "},\n\"groupList\": [";
  for (std::size_t i = 0; i < v.groups.size(); ++i) {
    const SegmentGroup& s = v.groups[i];
    data += std::string(i ? ", " : "") + "[" + std::to_string(s.toolpath) + ", " +
            std::to_string(s.pass) + ", " + std::to_string(static_cast<int>(s.kind)) + "]";
  }
  // The packed overview carries no lengths of its own; the three numbers under "overview" are the
  // segment records of each kind, in the order PackOverview writes them.
  data += "],\n\"tolerance\": " + DoubleText(v.tolerance) + ",\n\"grid\": {\"origin\": " +
          Triple(v.origin, true) + ", \"scale\": " + Triple(v.scale, true) + ", \"steps\": " +
          DoubleText(kViewGridSteps) + "},\n\"overview\": [" +
          std::to_string(v.kinds[0].records.size()) + ", " + std::to_string(v.kinds[1].records.size()) +
          ", " + std::to_string(v.kinds[2].records.size()) + "],\n\"records\": " +
          std::to_string(t.count) + ", \"block\": " + std::to_string(kRecordBlock) + ",\n\"codes\": [";
  // The list keeps the order of `t.codes`, because each packed record names its code by the index
  // in it. A code that FindRecordCode does not know gets an empty name and meaning.
  for (std::size_t i = 0; i < t.codes.size(); ++i) {
    const RecordCode* code = FindRecordCode(t.codes[i]);
    data += std::string(i ? ", " : "") + "[" + std::to_string(t.codes[i]) + ", " +
            ScriptString(code != nullptr ? code->name : "") + ", " +
            ScriptString(code != nullptr ? code->meaning : "") + "]";
  }
  data += "],\n\"runs\": [" + JoinedNumbers(t.runs) + "]\n}";
  return data;
}

// Packs `values` as the differences from the value `stride` before (modulo the type's range), their low
// bytes first and then each higher byte: runs of alike steps, which deflate well.
template <typename T>
void PackDifferences(PackedStream& s, const std::vector<T>& values, std::size_t stride) {
  std::vector<std::uint8_t> plane(values.size());
  for (std::size_t byte = 0; byte < sizeof(T); ++byte) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The first `stride` values have nothing before them and are stored whole. With stride 3 an
      // x is compared with the previous x, not with its neighbouring z.
      const T before = i >= stride ? values[i - stride] : 0;
      // For 16-bit values, 300 after 40 gives 260, so 4 goes to the low plane and 1 to the high
      // one. A step down wraps: 5 after 7 gives 65534, planes 254 and 255, and adding it back
      // modulo 65536 restores 5.
      plane[i] = static_cast<std::uint8_t>(static_cast<T>(values[i] - before) >> (8 * byte));
    }
    PackBytes(s, plane.data(), plane.size());
  }
  PackPadding(s, 8);
}

// The overview's segments, kind by kind: the grid positions (each axis from the vertex before) and
// the records as differences, then the groups, each padded to 8 bytes.
bool PackOverview(const ViewGeometry& v, std::FILE* out) {
  PackedStream s;
  StartPackedStream(s, out, kOverviewCompression);
  for (const ViewSegments& k : v.kinds) {
    PackDifferences(s, k.positions, 3);
    PackDifferences(s, k.records, 1);
    // The groups are copied as they lie in memory, without differences, so their byte order is the
    // machine's own.
    PackBytes(s, k.groups.data(), k.groups.size() * sizeof(std::uint32_t));
    PackPadding(s, 8);
  }
  // A failure stays set in the stream, so this one result covers all the packing above.
  return FinishPackedStream(s);
}

using TemplateFill = std::pair<std::string_view, std::function<bool(std::FILE*)>>;

bool WriteText(std::FILE* out, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

// The template with each marker replaced by what its fill writes, in the order they stand in it.
bool FillTemplate(std::string_view page, const std::vector<TemplateFill>& fills, std::FILE* out) {
  // The search goes on behind the last marker in the template and never looks at what a fill
  // wrote, so a title that contains "@META@" stays plain text. A marker that stands twice needs
  // two fills.
  std::size_t at = 0;
  for (const TemplateFill& fill : fills) {
    const std::size_t found = page.find(fill.first, at);
    // A marker that is absent, or stands before an earlier fill's marker, fails the page after
    // part of it has been written; the caller then abandons the file.
    if (found == std::string_view::npos) return false;
    if (!WriteText(out, page.substr(at, found - at)) || !fill.second(out)) return false;
    at = found + fill.first.size();
  }
  return WriteText(out, page.substr(at));
}

}  // namespace

// Either script being empty makes the page unavailable; WriteProgramView asks this before it reads
// or opens anything.
bool ViewPageAvailable() { return kThreeJs[0] != '\0' && kThreeOrbitControlsJs[0] != '\0'; }

// Each character is looked at once, so the '&' of an inserted reference is not escaped again: a<b
// becomes a&lt;b.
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

bool WriteProgramView(const ProgramSource& source, const std::string& program,
                      const std::string& page, bool force, std::string& error) {
  if (!ViewPageAvailable()) {
    error = "this usipost was built without three.js (Debian package libjs-three)";
    return false;
  }
  ProgramGeometry geometry;
  ProgramSplit split;
  ScanProgress progress = StartScanProgress("view");
  progress.stage = "reading";
  // The first reading fills `geometry` and `split`, which the second one depends on. It comes
  // before the output file is opened, so a program that cannot be read leaves no file to abandon.
  if (!ScanMoves(source, program, geometry, split, nullptr, &progress, error)) {
    EndScanProgress(progress);
    return false;
  }
  ReplacedFile file;
  if (!OpenReplacedFile(file, page, force, &error)) {
    EndScanProgress(progress);
    return false;
  }
  std::FILE* out = file.file;
  // The second reading packs the record table straight into the page and gathers the overview,
  // written after it.
  auto view = std::make_unique<ViewGeometry>();
  auto table = std::make_unique<RecordTable>();
  // Must follow the first reading, whose geometry it takes, and precede the `records` fill, which
  // adds moves to the view.
  StartViewGeometry(*view, geometry);
  progress.stage = "packing";
  // Tells a failed second reading from a failed write, so that the message at the end does not
  // replace the reader's own.
  bool scanned = true;
  const auto records = [&](std::FILE* file) {
    StartRecordTable(*table, file);
    // The second reading gets a geometry of its own, leaving the totals in `geometry`, which
    // ViewMeta prints, as the first reading made them.
    ProgramGeometry again;
    // A move is stored with `table->count - 1`, the index of the record added last, so it points
    // to its own record only if that record is added first.
    scanned = ScanRecordsAndMoves(
        source, program, again, split,
        [&](const PlotMove& m) { AddViewMove(*view, m, table->count - 1); },
        [&](const ProgramItem& item, const ProgramGeometry& g, const PlotMove* move) {
          AddTableRecord(*table, item, g, move);
        },
        &progress, error);
    FinishViewGeometry(*view);
    // FinishRecordTable stands first in the condition so that it also runs after a failed reading
    // and releases the zlib state.
    return FinishRecordTable(*table) && scanned;
  };
  // Kept in a variable because the fills hold only views of their text, which must stay alive
  // until FillTemplate returns.
  const std::string escapedTitle = HtmlEscaped(DisplayText(program));
  const auto text = [](std::string_view t) { return [t](std::FILE* f) { return WriteText(f, t); }; };
  // The order matters beyond matching the template: "@RECORDS@" does the second reading, and the
  // overview and the meta data use what it gathered. Their lambdas look at the view and table only
  // when called.
  bool ok = FillTemplate(kViewPageTemplate,
                         {{"@TITLE@", text(escapedTitle)},
                          {"@TITLE@", text(escapedTitle)},
                          {"/*@THREE_JS@*/", text(kThreeJs)},
                          {"/*@ORBIT_CONTROLS_JS@*/", text(kThreeOrbitControlsJs)},
                          {"@RECORDS@", records},
                          {"@OVERVIEW@", [&](std::FILE* f) { return PackOverview(*view, f); }},
                          {"@META@", [&](std::FILE* f) { return WriteText(f, ViewMeta(geometry, *view, *table)); }}},
                         out);
  EndScanProgress(progress);
  if (!ok) {
    // After a failed reading `error` already holds the reason; otherwise errno describes the
    // write.
    if (scanned) error = "cannot write " + page + ": " + std::strerror(errno);
    AbandonReplacedFile(file);
    return false;
  }
  return CommitReplacedFile(file, &error);
}

}  // namespace usipost::cli
