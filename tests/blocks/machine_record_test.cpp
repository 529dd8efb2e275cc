// Machine records: their 13 bytes, and their two output forms through a host.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "blocks/machine_record.h"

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

}  // namespace
}  // namespace usipost
