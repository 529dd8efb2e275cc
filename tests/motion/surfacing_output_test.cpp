// The per-record path end to end on a generated surfacing job (lines and arcs in three depth
// passes, every clipping case, rapids between sheets): the output's size and fingerprint are
// those written before the path was tuned for speed, in the binary and the text form of records.
// Any change to a single output byte changes the fingerprint.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "driver/export_entry.h"
#include "support/host_fixture.h"
#include "support/profile_file.h"
#include "support/surfacing_job.h"

namespace usipost {
namespace {

using ::testing::IsEmpty;
using testing::HostTest;
using testing::ProfileFile;

// FNV-1a over the bytes, as 16 hex digits.
std::string Fingerprint(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, h);
  return text;
}

class SurfacingOutputTest : public HostTest {
 protected:
  // Exports 20000 records (100 rows, four sheets) with the surfacing machine and `extraKeys`.
  const std::string& Export(const std::string& extraKeys) {
    host.job = testing::SurfacingJob(20000, 30);
    host.tools["TOOL"] = memhost::MakeTool();
    const ProfileFile profile(std::string(testing::kSurfacingProfile) + extraKeys);
    memhost::InstallHost(host);
    EXPECT_EQ(UsiExporte(profile.c_str(), testing::kSurfacingSection, memhost::JobHandle()), 1);
    EXPECT_THAT(host.messages, IsEmpty());
    EXPECT_EQ(host.files.size(), 1u);
    static const std::string none;
    return host.files.empty() ? none : host.files[0].bytes;
  }
};

TEST_F(SurfacingOutputTest, BinaryRecordsAsBefore) {
  const std::string& bytes = Export("");
  EXPECT_EQ(bytes.size(), 548840u);
  EXPECT_EQ(Fingerprint(bytes), "f2850791dc9034f0");
}

TEST_F(SurfacingOutputTest, TextRecordsAsBefore) {
  const std::string& bytes = Export("VarAv09=1\n");
  EXPECT_EQ(bytes.size(), 1669564u);
  EXPECT_EQ(Fingerprint(bytes), "e9cc3ad482dcc9d0");
}

}  // namespace
}  // namespace usipost
