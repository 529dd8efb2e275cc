// The per-record path end to end on a generated surfacing job (lines and arcs in three depth
// passes, every clipping case, rapids between sheets): the output's size and fingerprint are
// those written before the path was tuned for speed, in the binary and the text form of records.
// Any change to a single output byte changes the fingerprint.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "module/driver/export_entry.h"
#include "support/host_fixture.h"
#include "support/profile_file.h"
#include "support/surfacing_job.h"

namespace usipost {
namespace {

using ::testing::EndsWith;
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
  static constexpr const char* kTrailer = "EndPcrNb=1\nEndPcrSz0=p0\n";

  // Exports 20000 records (100 rows, four sheets) with the surfacing machine and `extraKeys`;
  // with `arcEvery`, one record in that many of a row is an arc along it; `trailer` replaces the
  // machine's toolpath trailer keys.
  const std::string& Export(const std::string& extraKeys, int arcEvery = 0,
                            const std::string& trailer = kTrailer) {
    host.job = testing::SurfacingJob(20000, 30, testing::kRowRecords, arcEvery);
    host.tools["TOOL"] = reference_host::MakeTool();
    std::string keys = testing::kSurfacingProfile;
    keys.replace(keys.find(kTrailer), std::strlen(kTrailer), trailer);
    const ProfileFile profile(keys + extraKeys);
    reference_host::InstallHost(host);
    EXPECT_EQ(UsiExporte(profile.c_str(), testing::kSurfacingSection, reference_host::JobHandle()), 1);
    EXPECT_THAT(host.messages, IsEmpty());
    EXPECT_EQ(host.files.size(), 1u);
    static const std::string none;
    return host.files.empty() ? none : host.files[0].bytes;
  }

  // The length cut at feed booked into the tool's copy in use, every bit of it: the sum of each
  // move's length as the moves compute it.
  std::string BookedWear() {
    char text[32];
    std::snprintf(text, sizeof text, "%a", host.tools["TOOL"].copyUsed[0]);
    return text;
  }
};

TEST_F(SurfacingOutputTest, BinaryRecordsAsBefore) {
  const std::string& bytes = Export("");
  EXPECT_EQ(bytes.size(), 548840u);
  EXPECT_EQ(Fingerprint(bytes), "f2850791dc9034f0");
  EXPECT_EQ(BookedWear(), "0x1.0641d3b43fe68p+5");
}

TEST_F(SurfacingOutputTest, TextRecordsAsBefore) {
  const std::string& bytes = Export("VarAv09=1\n");
  EXPECT_EQ(bytes.size(), 1669564u);
  EXPECT_EQ(Fingerprint(bytes), "e9cc3ad482dcc9d0");
}

// One record in five an arc along the row: arcs inside, below and across the bands, each written
// as an arc record or clipped into lines. The trailer prints the last arc's centre and sweep.
TEST_F(SurfacingOutputTest, ArcsAlongTheRowsAsBefore) {
  const std::string& binary = Export("", 5);
  EXPECT_EQ(binary.size(), 548840u);
  EXPECT_EQ(Fingerprint(binary), "4a9f85196f2fcfd0");
  EXPECT_EQ(BookedWear(), "0x1.fc46dee1cd6c9p+4");
  const std::string& text =
      Export("VarAv09=1\n", 5, "EndPcrNb=2\nEndPcrSz0=p0\nEndPcrSz1=i j k / i0 j0 k0 / a\n");
  EXPECT_EQ(text.size(), 1669612u);
  EXPECT_EQ(Fingerprint(text), "0d942eb731788889");
  EXPECT_THAT(text, EndsWith("\r\n2.261 8.594 -28.556 / -0.252 4.994 -0.248 / -6\r\n"));
}

}  // namespace
}  // namespace usipost
