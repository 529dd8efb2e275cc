// Reading moves from a program's items: toolpaths by their headers in each file organisation,
// depth passes from the listing's notes or guessed without them, and arcs with their bulges.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "cli/views/program_plot.h"
#include "support/command_run.h"
#include "support/machine_record_bytes.h"

namespace usipost::testing {
namespace {

using cli::ProgramGeometry;
using cli::ProgramItem;
using cli::ProgramSplit;

struct Rec {
  unsigned code;
  float x = 0, y = 0, z = 0;
  bool pass = false;  // the listing notes a depth pass here
};

ProgramItem Item(const Rec& r) {
  ProgramItem item;
  item.kind = cli::ItemKind::Record;
  item.code = r.code;
  item.values[0] = r.x, item.values[1] = r.y, item.values[2] = r.z;
  item.passStart = r.pass;
  return item;
}

ProgramGeometry Track(const std::vector<Rec>& records, bool notes) {
  ProgramSplit split;
  split.notes = notes;
  ProgramGeometry g;
  cli::MoveTracker tracker;
  cli::PlotMove move{};
  for (const Rec& r : records) cli::TrackItem(tracker, Item(r), split, g, move);
  return g;
}

std::vector<Rec> Join(std::initializer_list<std::vector<Rec>> parts) {
  std::vector<Rec> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The header of the first toolpath of a file, and the one of every later toolpath of that file
// when files hold a layer or the whole job (only the depths and the tool).
std::vector<Rec> FullHeader(int tool) {
  return {{0}, {1}, {1}, {2}, {3, 6, 5}, {4, float(tool)}};
}
std::vector<Rec> LaterHeader(int tool) { return {{3, 6, 5}, {4, float(tool)}}; }
std::vector<Rec> ToolTable() { return {{250, 2}, {251}, {251}}; }
// One pass of a square: the rapid (the listing notes the pass there), its plunge, three feeds.
std::vector<Rec> Pass(float z) {
  return {{10, 0, 0, 5, true}, {20, 0, 0, z}, {20, 10, 0, z}, {20, 10, 10, z}, {20, 0, 10, z}};
}

TEST(ProgramMoves, ToolpathsFollowTheHeadersOfEveryFileOrganisation) {
  struct Case {
    const char* organisation;
    std::vector<Rec> records;
    std::vector<int> tools;   // of each toolpath
    std::vector<int> passes;  // of each toolpath
  };
  const Case cases[] = {
      {"a file per toolpath", Join({FullHeader(3), Pass(-1), Pass(-2)}), {3}, {2}},
      {"a layer per file", Join({FullHeader(3), Pass(-1), LaterHeader(5), Pass(-1)}), {3, 5}, {1, 1}},
      {"the job in one file, tool table in front",
       Join({ToolTable(), FullHeader(3), Pass(-1), Pass(-2), LaterHeader(5), Pass(-1),
             LaterHeader(3), Pass(-3)}),
       {3, 5, 3}, {2, 1, 1}},
      {"a toolpath that wrote no move", Join({FullHeader(3), LaterHeader(5), Pass(-1)}), {3, 5}, {0, 1}},
      {"moves before any header", Pass(-1), {-1}, {1}},
  };
  for (const Case& c : cases) {
    const ProgramGeometry g = Track(c.records, true);
    std::vector<int> tools, passes;
    for (const cli::PlotToolpath& t : g.toolpaths) {
      tools.push_back(t.toolNumber);
      passes.push_back(t.passes);
    }
    EXPECT_EQ(tools, c.tools) << c.organisation;
    EXPECT_EQ(passes, c.passes) << c.organisation;
  }
}

TEST(ProgramMoves, PassesComeFromTheNotesElseFromTheFirstRapidReachedAgain) {
  // A second pass that does not start with a rapid: only the listing knows it.
  std::vector<Rec> records = Join({FullHeader(3), Pass(-1)});
  records.push_back({20, 0, 0, -2, true});
  records.push_back({20, 10, 0, -2});
  EXPECT_EQ(Track(records, true).toolpaths[0].passes, 2);
  EXPECT_EQ(Track(records, false).toolpaths[0].passes, 1);
  // Two passes from the same rapid are found either way.
  const std::vector<Rec> twice = Join({FullHeader(3), Pass(-1), Pass(-2)});
  EXPECT_EQ(Track(twice, false).toolpaths[0].passes, 2);
  EXPECT_TRUE(Track(twice, true).passesNoted);
}

TEST(ProgramMoves, AnArcWithItsCentreReachesItsBulgeInTheExtents) {
  // Half circles from (80, 75) to (40, 75) about (60, 75): counter-clockwise over the top,
  // clockwise under the bottom; without a centre only the chord is known.
  struct Case {
    bool hasCentre;
    bool clockwise;
    double yMin, yMax;
  };
  const Case cases[] = {{true, false, 75, 95}, {true, true, 55, 75}, {false, false, 75, 75}};
  for (const Case& c : cases) {
    ProgramSplit split;
    split.notes = true;
    ProgramGeometry g;
    cli::MoveTracker tracker;
    cli::PlotMove move{};
    cli::TrackItem(tracker, Item({20, 80, 75, -2}), split, g, move);
    ProgramItem arc = Item({c.clockwise ? 30u : 40u, 40, 75, -2});
    arc.hasCentre = c.hasCentre;
    arc.centre[0] = 60, arc.centre[1] = 75;
    arc.clockwise = c.clockwise;
    ASSERT_TRUE(cli::TrackItem(tracker, arc, split, g, move));
    EXPECT_DOUBLE_EQ(g.min.y, c.yMin) << c.hasCentre << c.clockwise;
    EXPECT_DOUBLE_EQ(g.max.y, c.yMax) << c.hasCentre << c.clockwise;
    EXPECT_DOUBLE_EQ(g.min.x, 40);
    EXPECT_DOUBLE_EQ(g.max.x, 80);
    EXPECT_EQ(g.arcsWithoutCentre, c.hasCentre ? 0 : 1);
    if (!c.hasCentre) continue;
    double start, sweep, radius;
    ASSERT_TRUE(cli::ArcOf(move, start, sweep, radius));
    const cli::Point3 middle = cli::PointOnArc(move, start, sweep, radius, 0.5);
    EXPECT_NEAR(middle.x, 60, 1e-9);
    EXPECT_NEAR(middle.y, c.clockwise ? 55 : 95, 1e-9);
  }
}

TEST(ProgramMoves, ARapidFromBelowItsClearanceRisesThenTraverses) {
  ScratchDir dir;
  WriteFileBytes(dir / "p.nc", Record(20, 0, 0, -2) + Record(10, 30, 40, 5) + Record(10, 60, 40, 5));
  std::vector<cli::PlotMove> moves;
  ProgramGeometry g;
  ProgramSplit split;
  std::string error;
  ASSERT_TRUE(cli::ScanMoves(cli::ProgramSource{}, dir / "p.nc", g, split,
                             [&](const cli::PlotMove& m) { moves.push_back(m); }, nullptr, error));
  ASSERT_EQ(moves.size(), 3u);
  const double expected[3][6] = {{0, 0, -2, 0, 0, 5}, {0, 0, 5, 30, 40, 5}, {30, 40, 5, 60, 40, 5}};
  for (int i = 0; i < 3; ++i) {
    const cli::PlotMove& m = moves[i];
    EXPECT_EQ(std::vector<double>({m.from.x, m.from.y, m.from.z, m.to.x, m.to.y, m.to.z}),
              std::vector<double>(std::begin(expected[i]), std::end(expected[i])))
        << "move " << i;
  }
  EXPECT_EQ(g.rapids, 2) << "still two rapid records";
}

}  // namespace
}  // namespace usipost::testing
