// The depth survey of a toolpath streamed from a record file: read record by record where the
// band may change its moves, answered by its extent where the extent lies inside the band, and
// read for the records' own Z range when that is asked for.
#include "cli/profiles/depth_band.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/jobs/job_file.h"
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

}  // namespace
}  // namespace usipost::testing
