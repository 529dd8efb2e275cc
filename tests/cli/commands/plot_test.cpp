// usipost plot run for real: a program of two toolpaths (the first cut in two depth passes, the
// second of arc records) drawn to SVG, PNG and PDF, with its toolpaths, passes and extents.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/machine_record_bytes.h"

namespace usipost::testing {
namespace {

std::string TwoToolpaths() {
  std::string p = "%\r\n" + Record(0, 0, 0, 0) + Record(4, 3, 0, 0);
  for (float z : {-2.0f, -4.0f}) {  // two depth passes, each from the toolpath's start
    p += Record(10, 10, 10, 5) + Record(20, 10, 10, z);
    p += Record(20, 60, 10, z) + Record(20, 60, 40, z) + Record(20, 10, 40, z);
  }
  p += "(T5)\r\n" + Record(0, 0, 0, 0) + Record(4, 5, 0, 0);
  p += Record(10, 80, 25, 5) + Record(20, 80, 25, -1);
  p += Record(30, 70, 35, -1) + Record(40, 60, 25, -1);
  return p + "M30\r\n";
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

struct PlotTest : ::testing::Test {
  ScratchDir dir;
  std::string program = dir / "JOB1.nc";
  void SetUp() override { WriteFileBytes(program, TwoToolpaths()); }
};

TEST_F(PlotTest, SummaryCountsToolpathsPassesMovesAndExtents) {
  const CommandResult r = RunUsipost({"plot", program, "-o", dir / "p.svg"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, dir / "p.svg" + ": 2 toolpaths, 3 depth passes, 3 rapids, 9 feed moves, "
                                   "2 arcs (2 drawn as chords, centre unknown); "
                                   "extents X 10..80 Y 10..40 Z -4..5\n");
}

TEST_F(PlotTest, WritesAValidSvgWithBothViews) {
  const std::string svg = dir / "p.svg";
  ASSERT_EQ(RunUsipost({"plot", program, "-o", svg, "--colour-by", "pass"}, dir).status, 0);
  const std::string text = ReadFileBytes(svg);
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("</svg>"), std::string::npos);
  EXPECT_NE(text.find("stroke-dasharray"), std::string::npos) << "rapids are dashed";
}

TEST_F(PlotTest, WritesAPngOfTheAskedSize) {
  const std::string png = dir / "p.png";
  ASSERT_EQ(RunUsipost({"plot", program, "-o", png, "--size", "640x480"}, dir).status, 0);
  const std::string bytes = ReadFileBytes(png);
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(BigEndian(bytes, 16), 640u);
  EXPECT_EQ(BigEndian(bytes, 20), 480u);
  ASSERT_EQ(RunUsipost({"plot", program, "-o", dir / "p.pdf"}, dir).status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "p.pdf").substr(0, 5), "%PDF-");
}

TEST_F(PlotTest, APictureGrowsWithWhatItShowsNotWithTheProgram) {
  // A square cut once, then the same with a line of 5000 tiny steps, then cut 20000 times
  // over: the picture takes the steps as one line and draws the square once (the legend's
  // counts aside).
  auto squares = [](int times, int steps) {
    std::string p = Record(0, 0, 0, 0) + Record(3, 2, 5, 0) + Record(4, 1, 0, 0) + Record(20, 0, 0, -1);
    for (int i = 0; i < times; ++i) {
      p += Record(20, 50, 0, -1) + Record(20, 50, 50, -1) + Record(20, 0, 50, -1) + Record(20, 0, 0, -1);
    }
    for (int i = 1; i <= steps; ++i) p += Record(20, 0.005f * i, 25, -1);
    return p;
  };
  auto svgBytes = [&](const std::string& name, const std::string& program) {
    WriteFileBytes(dir / (name + ".nc"), program);
    EXPECT_EQ(RunUsipost({"plot", dir / (name + ".nc"), "-o", dir / (name + ".svg")}, dir).status, 0);
    return ReadFileBytes(dir / (name + ".svg")).size();
  };
  const std::size_t square = svgBytes("square", squares(1, 0));
  const std::size_t steps = svgBytes("steps", squares(1, 5000));
  const std::size_t often = svgBytes("often", squares(20000, 5000));
  EXPECT_LT(steps, square + 1500) << "5000 tiny steps along a line are one line";
  EXPECT_LT(often, steps + 4000) << "what is drawn again over itself is left out";
}

TEST_F(PlotTest, AnArcWithItsCentreIsDrawnRound) {
  // A circle of radius 20 about (60, 75) from two half arcs, the centres in the listing.
  WriteFileBytes(program, Record(20, 80, 75, -2) + Record(40, 40, 75, -2) + Record(40, 80, 75, -2));
  WriteFileBytes(program + ".idx", "usipost-listing 2\n0 13 record pass\n"
                                   "13 13 record centre 60 75 ccw\n26 13 record centre 60 75 ccw\n");
  const std::string png = dir / "circle.png";
  ASSERT_EQ(RunUsipost({"plot", program, "-o", png}, dir).status, 0);
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  const int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<std::pair<int, int>> drawn;  // dark blue pixels: the line's core
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width - 230; ++x) {  // the legend stands at the right
      std::uint32_t v;
      std::memcpy(&v, data + y * stride + 4 * x, 4);
      const int r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
      if (b > 150 && r < 90 && g < 150) drawn.push_back({x, y});
    }
  }
  cairo_surface_destroy(s);
  ASSERT_FALSE(drawn.empty());
  // The top view: pixels no lower than the circle is wide below its top (the side view is under it).
  int x0 = width, x1 = 0, y0 = height;
  for (const auto& [x, y] : drawn) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y);
  const double radius = (x1 - x0) / 2.0, cx = (x0 + x1) / 2.0, cy = y0 + radius;
  int top = 0;
  for (const auto& [x, y] : drawn) {
    if (y > y0 + 2 * radius + 3) continue;
    ++top;
    EXPECT_LE(std::abs(std::hypot(x - cx, y - cy) - radius), 1.0) << "pixel " << x << "," << y;
  }
  EXPECT_GT(top, static_cast<int>(5 * radius)) << "the whole circle is drawn";
}

TEST_F(PlotTest, ProgramWithoutMovesStillDraws) {
  WriteFileBytes(program, "%\r\nM30\r\n");
  const CommandResult r = RunUsipost({"plot", program, "-o", dir / "e.png"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0 toolpaths"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir / "e.png").substr(1, 3), "PNG");
}

TEST_F(PlotTest, BadArgumentsExitWithTwoAndWriteNothing) {
  const std::string svg = dir / "b.svg";
  const std::vector<std::string> bad[] = {
      {"plot", program},                                      // no picture
      {"plot", program, "-o", dir / "b.gif"},                 // no format of that name
      {"plot", program, "-o", svg, "--colour-by", "tool"},
      {"plot", program, "-o", svg, "--size", "10x10"},
      {"plot", dir / "missing.nc", "-o", svg},
  };
  for (const std::vector<std::string>& args : bad) {
    EXPECT_EQ(RunUsipost(args, dir).status, 2) << args.back();
  }
  EXPECT_FALSE(std::filesystem::exists(svg));
  const CommandResult help = RunUsipost({"plot", "--help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("example:"), std::string::npos);
}

}  // namespace
}  // namespace usipost::testing
