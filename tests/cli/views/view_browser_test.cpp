// usipost view in headless Chromium, screenshots read back: round arcs, each toolpath's colour,
// dashed rapids, the replay's decoded records, and for 300,000 records the record table across its
// blocks and the detail zoomed in. Skipped when Chromium is not installed.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/machine_record_bytes.h"

namespace usipost::testing {
namespace {

constexpr int kWidth = 600, kHeight = 600;

std::string ChromiumPath() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

// Runs headless Chromium on `url` with `what` (--screenshot=FILE or --dump-dom); standard
// output comes back.
std::string RunChromium(const ScratchDir& dir, const std::string& what, const std::string& url) {
  std::string command = "timeout 60 " + ShellQuoted(ChromiumPath()) +
                        " --headless --disable-gpu --disable-quic --no-first-run"
                        " --disable-background-networking --disable-component-update --disable-sync"
                        " --user-data-dir=" + ShellQuoted(dir / "profile") +
                        // The page inflates its data asynchronously: virtual time lets it finish.
                        " --virtual-time-budget=30000" +
                        " --window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight);
  if (::geteuid() == 0) command += " --no-sandbox";  // Chromium refuses its sandbox as root
  command += " " + ShellQuoted(what) + " " + ShellQuoted(url) + " 2>/dev/null >" +
             ShellQuoted(dir / "chromium.out");
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::filesystem::remove_all(dir / "profile");
  return ReadFileBytes(dir / "chromium.out");
}

struct Rgb {
  int r, g, b;
};

// A screenshot read with cairo's PNG reader.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Picture ReadPng(const std::string& path) {
  Picture p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        std::uint32_t v;
        std::memcpy(&v, data + y * stride + 4 * x, 4);
        p.pixels.push_back({static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
                            static_cast<int>(v & 255)});
      }
    }
  }
  cairo_surface_destroy(s);
  return p;
}

// The page's palette: toolpath 1, 2, 3, 4.
constexpr Rgb kToolpathColours[] = {{0x1f, 0x77, 0xb4}, {0xd6, 0x27, 0x28}, {0x2c, 0xa0, 0x2c}, {0xff, 0x7f, 0x0e}};

bool Near(const Rgb& a, const Rgb& b, int tolerance = 24) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

bool Coloured(const Rgb& c) {  // neither the white page nor the grey extents box
  return std::max({std::abs(c.r - c.g), std::abs(c.g - c.b), std::abs(c.r - c.b)}) > 30;
}

// The pixels of one colour and their bounding box.
struct Pixels {
  std::vector<std::pair<int, int>> at;
  int x0 = kWidth, x1 = 0, y0 = kHeight, y1 = 0;
  double cx() const { return (x0 + x1) / 2.0; }
  double cy() const { return (y0 + y1) / 2.0; }
};

Pixels PixelsOf(const Picture& p, const Rgb& colour) {
  Pixels found;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (!Near(p.at(x, y), colour)) continue;
      found.at.push_back({x, y});
      found.x0 = std::min(found.x0, x), found.x1 = std::max(found.x1, x);
      found.y0 = std::min(found.y0, y), found.y1 = std::max(found.y1, y);
    }
  }
  return found;
}

// True when a pixel of `colour` lies within `reach` pixels (on each axis) of the point at
// angle `a` on the circle of `radius` about (cx, cy).
bool CircleReached(const Picture& p, const Rgb& colour, double cx, double cy, double radius,
                   double a, int reach) {
  for (int dx = -reach; dx <= reach; ++dx) {
    for (int dy = -reach; dy <= reach; ++dy) {
      const int x = static_cast<int>(std::lround(cx + radius * std::cos(a))) + dx;
      const int y = static_cast<int>(std::lround(cy + radius * std::sin(a))) + dy;
      if (x >= 0 && y >= 0 && x < p.width && y < p.height && Near(p.at(x, y), colour)) return true;
    }
  }
  return false;
}

struct ViewBrowserTest : ::testing::Test {
  ScratchDir dir;

  void SetUp() override {
    if (ChromiumPath().empty()) GTEST_SKIP() << "chromium is not installed";
  }

  // The example exported with the organisation `tyUs` and its views; the page of program n.
  std::string ExampleView(int tyUs, int n) {
    const std::string examples = std::string(std::getenv("USIPOST_SOURCE_DIR")) + "/examples";
    std::string profile = ReadFileBytes(examples + "/machine.ini");
    const std::size_t at = profile.find("\nTyUs=0");
    EXPECT_NE(at, std::string::npos);
    profile[at + 6] = static_cast<char>('0' + tyUs);
    WriteFileBytes(dir / "machine.ini", profile);
    std::filesystem::copy_file(examples + "/zigzag.rec", dir / "zigzag.rec");
    std::filesystem::copy_file(examples + "/job.json", dir / "job.json");
    EXPECT_EQ(RunUsipost({"tools", "import", examples + "/tools.json", "--db", dir / "tools.db"}, dir).status, 0);
    const CommandResult r = RunUsipost({"export", dir / "job.json", "--profile", dir / "machine.ini",
                                        "--section", "MILL3", "--tools", dir / "tools.db", "--out",
                                        dir / "out", "--view", "--quiet"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    return dir / ("out/PLATE-A12-" + std::to_string(n) + ".nc.html");
  }

  Picture Screenshot(const std::string& page, const std::string& hash) {
    const std::string png = dir / "shot.png";
    RunChromium(dir, "--screenshot=" + png, "file://" + page + "#" + hash);
    Picture p = ReadPng(png);
    EXPECT_EQ(p.width, kWidth);
    return p;
  }
};

TEST_F(ViewBrowserTest, TheRoundPocketIsRoundSeenFromAbove) {
  const Picture p = Screenshot(ExampleView(0, 1), "view=top&bare&crisp");
  // The pocket: rings of radius 20 and 12 about (60, 75), joined by a feed along Y = 75.
  const Pixels blue = PixelsOf(p, kToolpathColours[0]);
  ASSERT_GT(blue.at.size(), 200u);
  EXPECT_NEAR(blue.x1 - blue.x0, blue.y1 - blue.y0, 3) << "as wide as high";
  const double cx = blue.cx(), cy = blue.cy(), outer = (blue.x1 - blue.x0) / 2.0;
  const double inner = outer * 12 / 20;
  int onCircles = 0;
  for (const auto& [x, y] : blue.at) {
    const double d = std::hypot(x - cx, y - cy);
    const bool joining = std::abs(y - cy) <= 2 && x - cx >= inner - 2;
    onCircles += (std::abs(d - outer) <= 2.5 || std::abs(d - inner) <= 2.5 || joining) ? 1 : 0;
  }
  EXPECT_GE(onCircles, static_cast<int>(blue.at.size() * 0.98)) << "pixels off the circles";
  // Every direction reaches the outer circle: no chord cuts inside it.
  for (int k = 0; k < 72; ++k) {
    EXPECT_TRUE(CircleReached(p, kToolpathColours[0], cx, cy, outer, k * 2 * M_PI / 72, 2))
        << "no pixel of the circle at " << k * 5 << " degrees";
  }
}

TEST_F(ViewBrowserTest, EachToolpathHasItsColour) {
  // The whole job in one program: four toolpaths.
  const Picture top = Screenshot(ExampleView(2, 1), "view=top&bare&crisp");
  for (const Rgb& colour : kToolpathColours) {
    int n = 0;
    for (const Rgb& c : top.pixels) n += Near(c, colour) ? 1 : 0;
    EXPECT_GT(n, 30) << "colour " << colour.r << "," << colour.g << "," << colour.b;
  }
}

TEST_F(ViewBrowserTest, RapidsAreDashedAndFeedsSolid) {
  // Seen from above: a feed along Y = 50, down to Y = 0, and a rapid back along Y = 0.
  WriteFileBytes(dir / "p.nc", Record(0, 0, 0, 0) + Record(3, 2, 5, 0) + Record(4, 1, 0, 0) +
                                   Record(20, 0, 50, 0) + Record(20, 100, 50, 0) +
                                   Record(20, 100, 0, 0) + Record(10, 0, 0, 0));
  ASSERT_EQ(RunUsipost({"view", dir / "p.nc", "-o", dir / "p.html"}, dir).status, 0);
  const Picture top = Screenshot(dir / "p.html", "view=top&bare&crisp");
  int fewest = kWidth, most = 0;  // runs of coloured pixels along the long rows
  for (int y = 0; y < top.height; ++y) {
    int runs = 0, coloured = 0;
    bool in = false;
    for (int x = 0; x < top.width; ++x) {
      const bool c = Coloured(top.at(x, y));
      runs += c && !in ? 1 : 0;
      coloured += c ? 1 : 0;
      in = c;
    }
    if (coloured < 150) continue;
    fewest = std::min(fewest, runs);
    most = std::max(most, runs);
  }
  EXPECT_EQ(fewest, 1) << "the feed is one solid line";
  EXPECT_GE(most, 10) << "the rapid is dashed";
}

TEST_F(ViewBrowserTest, ThePageReportsNoErrorAndReplaysToARecord) {
  const std::string page = ExampleView(0, 1);
  // The replay reaches every record, header records too, each decoded as decode lists it.
  const struct {
    int record;
    const char* line;
  } kCases[] = {
      {0, "record 1 of 30: offset 235, 13 bytes, record 0 start  0  0  0  toolpath header start   toolpath 1 (T3)"},
      {8, "record 9 of 30: offset 339, 13 bytes, record 20 feed  80  75  -2  feed move (also the plunge "
          "ending a rapid)   toolpath 1 (T3), pass 1"},
      {9, "record 10 of 30: offset 352, 13 bytes, record 40 arc  40  75  -2  arc to its end point (second "
          "direction); centre 60 75 counter-clockwise   toolpath 1 (T3), pass 1"},
      {14, "record 15 of 30: offset 417, 13 bytes, record 10 rapid  80  75  5  rapid traverse at the "
           "clearance height; depth pass begins   toolpath 1 (T3), pass 2"},
  };
  for (const auto& c : kCases) {
    const std::string dom = RunChromium(dir, "--dump-dom", "file://" + page + "#replay=" + std::to_string(c.record));
    EXPECT_NE(dom.find("\">ready 30 records"), std::string::npos) << dom.substr(dom.find("id=\"status\""), 200);
    EXPECT_NE(dom.find("<div id=\"line\">" + std::string(c.line) + "</div>"), std::string::npos)
        << dom.substr(dom.find("id=\"line\""), 300);
  }
}

// A program of 300,000 records exported with its view: a long line of feeds and, far from it, a
// circle of radius 0.8 about (500, 10), two arcs, that the overview (at 1/1000 of the 500.8 units
// of the extents) draws with 16 chords.
struct LargeViewTest : ViewBrowserTest {
  static constexpr int kFeeds = 300000;

  std::string LargeView() {
    const std::string examples = std::string(std::getenv("USIPOST_SOURCE_DIR")) + "/examples";
    std::string program = "%\nG21 G90 G17\nT3 M6\nG0 X0 Y0 Z5\nG1 Z-1 F1000\n";
    for (int i = 1; i <= kFeeds; ++i) {
      program += "G1 X" + std::to_string(i * (400.0 / kFeeds)) + (i % 2 ? " Y0.1\n" : " Y0\n");
    }
    program += "G0 Z5\nG0 X500.8 Y10\nG1 Z-1\nG3 X499.2 Y10 I-0.8 J0\nG3 X500.8 Y10 I0.8 J0\n"
               "G0 Z5\nG0 X1000 Y0\nM30\n";
    WriteFileBytes(dir / "large.nc", program);
    EXPECT_EQ(RunUsipost({"tools", "import", examples + "/tools.json", "--db", dir / "tools.db"}, dir).status, 0);
    const CommandResult r = RunUsipost({"export", dir / "large.nc", "--profile", examples + "/machine.ini",
                                        "--section", "MILL3", "--tools", dir / "tools.db", "--out",
                                        dir / "out", "--view", "--quiet"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    return dir / "out/large-1.nc.html";
  }
};

TEST_F(LargeViewTest, ZoomedInTheSmallCircleIsRound) {
  // Seen from above, 175 times the fitted size: the circle's 1.6 units take some 400 pixels of
  // the 600, far more than the overview's chords can follow.
  const Picture p = Screenshot(LargeView(), "view=top&bare&crisp&zoom=175&at=500,10,-1");
  const Pixels blue = PixelsOf(p, kToolpathColours[0]);
  ASSERT_GT(blue.at.size(), 500u);
  EXPECT_NEAR(blue.x1 - blue.x0, blue.y1 - blue.y0, 3) << "as wide as high";
  EXPECT_GT(blue.x1 - blue.x0, 300) << "the circle fills most of the picture";
  const double cx = blue.cx(), cy = blue.cy(), radius = (blue.x1 - blue.x0) / 2.0;
  int onCircle = 0;
  for (const auto& [x, y] : blue.at) onCircle += std::abs(std::hypot(x - cx, y - cy) - radius) <= 1.5 ? 1 : 0;
  EXPECT_GE(onCircle, static_cast<int>(blue.at.size() * 0.98)) << "pixels off the circle";
  // 16 chords of a circle of 200 pixels stray 3.8 pixels inside it half-way along each.
  for (int k = 0; k < 64; ++k) {
    EXPECT_TRUE(CircleReached(p, kToolpathColours[0], cx, cy, radius, (k + 0.5) * 2 * M_PI / 64, 1))
        << "no pixel of the circle at " << (k + 0.5) * 360 / 64 << " degrees";
  }
}

TEST_F(LargeViewTest, TheReplayReachesRecordsInEveryBlock) {
  const std::string page = LargeView();
  const CommandResult decoded = RunUsipost({"decode", dir / "out/large-1.nc", "--csv"}, dir);
  ASSERT_EQ(decoded.status, 0);
  // The CSV's record lines, in order: offset,length,record,code,name,x,y,z,...
  std::vector<std::string> rows;
  for (std::size_t at = 0, end; (end = decoded.out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string row = decoded.out.substr(at, end - at);
    if (row.find(",record,") != std::string::npos) rows.push_back(row);
  }
  ASSERT_GT(rows.size(), static_cast<std::size_t>(kFeeds));
  // The first and last records of a block of 65536, and the last record of all.
  for (std::size_t record : {std::size_t{65535}, std::size_t{65536}, std::size_t{262143}, rows.size() - 1}) {
    std::vector<std::string> field;
    for (std::size_t at = 0, end = 0; end != std::string::npos; at = end + 1) {
      end = rows[record].find(',', at);
      field.push_back(rows[record].substr(at, end == std::string::npos ? end : end - at));
    }
    const std::string expected = "record " + std::to_string(record + 1) + " of ";
    const std::string values = ": offset " + field[0] + ", " + field[1] + " bytes, record " + field[3] + " " +
                               field[4] + "  " + field[5] + "  " + field[6] + "  " + field[7] + "  ";
    const std::string dom = RunChromium(dir, "--dump-dom", "file://" + page + "#replay=" + std::to_string(record));
    const std::size_t line = dom.find("<div id=\"line\">");
    ASSERT_NE(line, std::string::npos) << dom.substr(0, 2000);
    const std::string shown = dom.substr(line, 300);
    EXPECT_NE(shown.find(values), std::string::npos) << shown << "\nexpected " << values;
    EXPECT_NE(shown.find(expected), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace usipost::testing
