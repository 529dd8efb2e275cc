// The byte order of path-record doubles: the bytes a host writes and the values read from them.
#include <gtest/gtest.h>

#include <cstring>

#include "module/host/little_endian.h"

namespace usipost {
namespace {

TEST(LittleEndian, DoublesReadAndWriteLeastSignificantByteFirst) {
  const struct {
    double value;
    unsigned char bytes[8];
  } rows[] = {
      {1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {-2.5, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}},
      {0.1, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
  };
  for (const auto& row : rows) {
    unsigned char unaligned[9] = {};
    std::memcpy(unaligned + 1, row.bytes, 8);  // records pack their doubles at odd offsets
    EXPECT_EQ(ReadLittleEndianDouble(unaligned + 1), row.value);
    unsigned char written[8];
    WriteLittleEndianDouble(written, row.value);
    EXPECT_EQ(std::memcmp(written, row.bytes, 8), 0) << row.value;
  }
}

}  // namespace
}  // namespace usipost
