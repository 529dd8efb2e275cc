// Hostile jobs and profiles whose moves, extents or tools would put a value into a machine record
// that is not a finite float: each export stops at that record with its message and status 0,
// leaves nothing open (the fixture checks the host), and no record written carries such a value.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "driver/export_entry.h"
#include "support/host_fixture.h"
#include "support/profile_file.h"

namespace usipost {
namespace {

using ::testing::ElementsAre;
using testing::HostTest;
using testing::Layer;
using testing::Line;
using testing::ProfileFile;
using testing::Rapid;
using testing::Toolpath;

constexpr char kOpenTravel[] = "DimMachine=-inf,-inf,-inf,inf,inf,inf\n";

struct HostileRow {
  const char* what;
  std::string profile;                                 // profile lines beyond TyUs 0
  std::function<void(memhost::MemoryHost&)> arrange;   // the hostile part of the job
  const char* message;
  friend void PrintTo(const HostileRow& row, std::ostream* os) { *os << row.what; }
};

// The toolpath P1 moves through `to` after a rapid to (0.01, 0, 0); its box stays small.
std::function<void(memhost::MemoryHost&)> MovesTo(double x, double y, double z) {
  return [=](memhost::MemoryHost& h) {
    memhost::MemToolpath& t = h.job.layers[0].toolpaths[0];
    t.records = {Rapid(0.01, 0, 0), Line(x, y, z)};
    t.extentFromRecords = false;
    const double box[6] = {0, 0, -0.01, 0.01, 0.01, 0};
    std::memcpy(t.extent, box, sizeof box);
  };
}

bool IsFiniteFloatAt(const std::string& bytes, std::size_t at) {
  float v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return std::isfinite(v);
}

// Every binary record (a write of 13 bytes) and every text record ("code x y z") holds finite
// values only.
void ExpectOnlyFiniteRecords(const memhost::MemoryHost& host, bool text) {
  for (const memhost::MemOutputFile& file : host.files) {
    for (const std::string& write : file.writes) {
      if (!text) {
        ASSERT_EQ(write.size(), 13u);
        for (std::size_t at = 1; at < 13; at += 4) EXPECT_TRUE(IsFiniteFloatAt(write, at));
        continue;
      }
      std::istringstream fields(write);
      std::string field;
      while (fields >> field) EXPECT_TRUE(std::isfinite(std::strtod(field.c_str(), nullptr))) << write;
    }
  }
}

class HostileJob : public HostTest, public ::testing::WithParamInterface<HostileRow> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    host.job.layers = {Layer({Toolpath({Rapid(0.01, 0, 0), Line(0.01, 0, -0.01)}, "P1")})};
    host.tools["TOOL"] = memhost::MakeTool(1, 1);
  }
};

TEST_P(HostileJob, StopsAtTheRecordWithItsMessage) {
  const HostileRow& row = GetParam();
  row.arrange(host);
  const ProfileFile profile = ProfileFile::Section("TyUs=0\n" + row.profile);
  EXPECT_EQ(UsiExporte(profile.c_str(), testing::kTestSection, memhost::JobHandle()), 0);
  EXPECT_THAT(host.messages, ElementsAre(row.message));
  ASSERT_EQ(host.files.size(), 1u);
  EXPECT_FALSE(host.files[0].writes.empty()) << "the header records before it stay written";
  ExpectOnlyFiniteRecords(host, row.profile.find("VarAv09=1") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostileJob,
    ::testing::Values(
        // A finite host coordinate that the axis scale takes beyond the float.
        HostileRow{"huge_coordinate", kOpenTravel, MovesTo(1e300, 0, -0.01),
                   "Toolpath P1: X = 1e+303 out of range in record 20"},
        HostileRow{"huge_coordinate_text", std::string(kOpenTravel) + "VarAv09=1\n",
                   MovesTo(1e300, 0, -0.01),
                   "Toolpath P1: X = 1e+303 out of range in record 20"},
        // Each factor fits a float; their product with the coordinate does not.
        HostileRow{"huge_unit_factor", "XyzVTM=1000,1e38,1000\n", MovesTo(0.01, 5, -0.01),
                   "Toolpath P1: Y = 5e+38 out of range in record 20"},
        // FLT_MAX is (2^24 - 1) increments of 2^104; on increments of 2^105 it is 2^23 - 0.5,
        // which rounds up to 2^23 increments: 2^128, beyond the float.
        HostileRow{"beyond_float_after_quantization",
                   "XyzVTM=1,1000,1000\nXyzMTI=2.4651903288156619e-32,1000,1000\n" +
                       std::string(kOpenTravel),
                   MovesTo(std::numeric_limits<float>::max(), 0, -0.01),
                   "Toolpath P1: X = 3.40282367e+38 out of range in record 20"},
        // A radius of 5e-301 turns an arc length of 0.01 into an angle beyond any float.
        HostileRow{"cylinder_radius_tiny", "TypeAxe=2\nCylAxe=0\nCylD1=1e-300\nCylD2=1e-300\n",
                   MovesTo(0.01, 0.01, -0.01),
                   "Toolpath P1: Y = 2e+301 out of range in record 20"},
        // The header's box rows carry the extent in thousandths.
        HostileRow{"huge_extent", kOpenTravel,
                   [](memhost::MemoryHost& h) {
                     memhost::MemToolpath& t = h.job.layers[0].toolpaths[0];
                     t.extentFromRecords = false;
                     const double box[6] = {0, 0, -0.01, 1e300, 0.01, 0};
                     std::memcpy(t.extent, box, sizeof box);
                   },
                   "Toolpath P1: X = 1e+303 out of range in record 1"},
        HostileRow{"huge_tool_in_tool_table", "VarAv08=1\n",
                   [](memhost::MemoryHost& h) { h.tools["TOOL"].dim2 = 1e300; },
                   "Toolpath P1: Y = 1e+303 out of range in record 251"}),
    [](const ::testing::TestParamInfo<HostileRow>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace usipost
