// The survey of a job against the Z band on its limits: motion exactly at ZD is cut, exactly at
// ZF is not raised, a rapid exactly at ZP is not lowered, and a band with ZF equal to ZD cuts
// motion at that depth; a hair beyond each limit counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/profiles/depth_band.h"
#include "reference_host/memory_host.h"

namespace usipost::testing {
namespace {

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
    ASSERT_TRUE(cli::SurveyDepths(job, band, &depths, &error)) << error;
    ASSERT_EQ(depths.size(), 1u);
    EXPECT_EQ(depths[0].feedsAbove, l.above) << l.name;
    EXPECT_EQ(depths[0].feedsBelow, l.below) << l.name;
    EXPECT_EQ(depths[0].rapidsAbove, l.rapidsAbove) << l.name;
    EXPECT_EQ(cli::WritesNoMotion(depths[0], band), l.writesNothing) << l.name;
  }
}

}  // namespace
}  // namespace usipost::testing
