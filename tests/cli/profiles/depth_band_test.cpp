// The depth survey of a toolpath streamed from a record file: read record by record where the
// band may change its moves, answered by its extent where the extent lies inside the band, and
// read for the records' own Z range when that is asked for; and the survey on the band's limits:
// motion exactly at ZD is cut, exactly at ZF is not raised, a rapid exactly at ZP is not lowered,
// a band with ZF equal to ZD cuts motion at that depth, and a hair beyond each limit counts.
#include "cli/profiles/depth_band.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/jobs/job_file.h"
#include "reference_host/memory_host.h"
#include "reference_host/record_file.h"
#include "support/cli_run.h"

namespace usipost::testing {
namespace {

// A job of one toolpath of `count` lines between Z -1 and -9 mm (a record file of more than a
// chunk, so that it stays a file), with the extent given as `extent`.
reference_host::MemJob JobWithExtent(const TempDir& dir, int count, const std::string& extent) {
  std::vector<reference_host::MemRecord> records(count);
  for (int i = 0; i < count; ++i) {
    records[i].end[0] = 0.001 * i;
    records[i].end[2] = i % 2 == 0 ? -0.001 : -0.009;
  }
  std::string error;
  EXPECT_TRUE(reference_host::WriteRecordFile(dir / "p.rec", records, &error)) << error;
  std::ofstream(dir / "job.json") << R"({"material": {"min": [0, 0, -0.01], "max": [1, 1, 0]},
    "layers": [{"toolpaths": [{"name": "P", "tool": "T", "records_file": "p.rec", "extent": )" +
                                         extent + "}]}]}";
  reference_host::MemJob job;
  EXPECT_TRUE(cli::ReadJobFile(dir / "job.json", &job, &error)) << error;
  return job;
}

TEST(DepthSurvey, AnExtentInsideTheBandAnswersWithoutReading) {
  TempDir dir;
  const int count = 6000;  // 294,000 bytes
  cli::DepthBand band;
  band.top = 0;
  band.finalDepth = -0.005;
  band.clearance = 0.005;
  struct Case {
    std::string extent;
    bool exactRange;
    long long feedsBelow;
    double zMin;
  };
  const Case cases[] = {
      // Inside the band: the extent tells, and no move is changed (the job vouches for it).
      {R"({"min": [0, 0, -0.004], "max": [6, 0, -0.001]})", false, 0, -0.004},
      // Across the final depth: every record is looked at (all but the first reach below).
      {R"({"min": [0, 0, -0.009], "max": [6, 0, -0.001]})", false, count - 1, -0.009},
      // The records' own range, whatever the extent.
      {R"({"min": [0, 0, -0.004], "max": [6, 0, -0.001]})", true, count - 1, -0.009},
  };
  for (const Case& c : cases) {
    const reference_host::MemJob job = JobWithExtent(dir, count, c.extent);
    ASSERT_FALSE(job.layers[0].toolpaths[0].recordSource->held);
    std::vector<cli::ToolpathDepths> depths;
    std::string error;
    ASSERT_TRUE(cli::SurveyDepths(job, band, c.exactRange, &depths, &error)) << error;
    ASSERT_EQ(depths.size(), 1u);
    EXPECT_EQ(depths[0].records, count) << c.extent;
    EXPECT_EQ(depths[0].feedsBelow, c.feedsBelow) << c.extent;
    EXPECT_DOUBLE_EQ(depths[0].zMin, c.zMin) << c.extent;
    EXPECT_DOUBLE_EQ(depths[0].zMax, -0.001) << c.extent;
  }
}

constexpr double kHair = 1e-9;

struct Limit {
  const char* name;
  double top, finalDepth, clearance;  // ZD, ZF, ZP
  int type;                           // of both records: 0 rapid, 1 line
  double z;                           // both records' Z
  long long above, below, rapidsAbove;  // records counted beyond ZD, ZF and ZP
  bool writesNothing;
};

constexpr Limit kLimits[] = {
    {"a feed exactly at ZD", 0, -1, 1, 1, 0, 0, 0, 0, false},
    {"a feed a hair above ZD", 0, -1, 1, 1, kHair, 2, 0, 0, true},
    {"a feed exactly at ZF", 0, -1, 1, 1, -1, 0, 0, 0, false},
    {"a feed a hair below ZF", 0, -1, 1, 1, -1 - kHair, 0, 2, 0, false},
    {"ZF equal to ZD, a feed at it", -0.5, -0.5, 1, 1, -0.5, 0, 0, 0, false},
    {"ZF equal to ZD, a feed a hair below", -0.5, -0.5, 1, 1, -0.5 - kHair, 0, 2, 0, false},
    // Rapids alone lie above the band: no motion of the toolpath is cut.
    {"a rapid exactly at ZP", 0, -1, 1, 0, 1, 0, 0, 0, true},
    {"a rapid a hair above ZP", 0, -1, 1, 0, 1 + kHair, 0, 0, 2, true},
};

TEST(DepthBand, EachLimitIsInsideTheBandAndAHairBeyondIsNot) {
  for (const Limit& l : kLimits) {
    cli::DepthBand band;
    band.top = l.top;
    band.finalDepth = l.finalDepth;
    band.clearance = l.clearance;
    reference_host::MemToolpath t;
    t.name = "P";
    const auto type = static_cast<unsigned char>(l.type);
    t.records = {{type, {0, 0, l.z}, {0, 0, 0}}, {type, {1, 0, l.z}, {0, 0, 0}}};
    reference_host::MemJob job;
    job.layers.push_back({});
    job.layers[0].toolpaths.push_back(t);
    std::vector<cli::ToolpathDepths> depths;
    std::string error;
    ASSERT_TRUE(cli::SurveyDepths(job, band, false, &depths, &error)) << error;
    ASSERT_EQ(depths.size(), 1u);
    EXPECT_EQ(depths[0].feedsAbove, l.above) << l.name;
    EXPECT_EQ(depths[0].feedsBelow, l.below) << l.name;
    EXPECT_EQ(depths[0].rapidsAbove, l.rapidsAbove) << l.name;
    EXPECT_EQ(cli::WritesNoMotion(depths[0], band), l.writesNothing) << l.name;
  }
}

}  // namespace
}  // namespace usipost::testing
