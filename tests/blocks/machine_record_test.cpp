// Machine records: their 13 bytes, and their two output forms through a host.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "blocks/machine_record.h"
#include "support/template_run.h"

namespace usipost {
namespace {

std::string Hex(const unsigned char* bytes, int n) {
  std::string out;
  char two[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, i == 0 ? "%02X" : " %02X", bytes[i]);
    out += two;
  }
  return out;
}

TEST(MachineRecordBytes, CodeThenThreeLittleEndianFloats) {
  struct Row {
    MachineRecord rec;
    const char* hex;
  };
  const Row rows[] = {
      {{20, {1.5, -2.25, 0.1}}, "14 00 00 C0 3F 00 00 10 C0 CD CC CC 3D"},
      {{250, {0.0, 0.0, 0.0}}, "FA 00 00 00 00 00 00 00 00 00 00 00 00"},
      {{251, {1.0, -0.0, 1e40}}, "FB 00 00 80 3F 00 00 00 80 00 00 80 7F"},  // beyond float: inf
  };
  for (const Row& row : rows) {
    unsigned char bytes[kMachineRecordSize];
    EncodeMachineRecord(row.rec, bytes);
    EXPECT_EQ(Hex(bytes, kMachineRecordSize), row.hex);
  }
}

// The text form prints each stored float with "%f"; one beyond the float range (the empty box of a
// layer whose extents the host could not give) or not a number goes in quotes, so that its
// letters print as they are instead of being read as codes.
TEST(MachineRecordText, FloatsAsPrintedAndInfinitiesAsTheirLetters) {
  test_support::TemplateRun run;
  run.ctx->VarAv09 = 1;
  run.OpenOutputFile();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ASSERT_EQ(WriteMachineRecord(*run.ctx, {20, {1.5, -2.25, 0.1}}), 1);
  EXPECT_EQ(run.Written(), "20 1.500000 -2.250000 0.100000");
  ASSERT_EQ(WriteMachineRecord(*run.ctx, {1, {1e103, -1e103, nan}}), 1);
  EXPECT_EQ(run.Written(), "20 1.500000 -2.250000 0.1000001 inf -inf nan");
}

}  // namespace
}  // namespace usipost
