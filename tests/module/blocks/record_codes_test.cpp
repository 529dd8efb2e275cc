// The record code table: every code the module writes has one row, found by its code.
#include <gtest/gtest.h>

#include "module/blocks/record_codes.h"

namespace usipost {
namespace {

TEST(RecordCodes, EveryWrittenCodeHasItsRowAndNoOtherByteHasOne) {
  const std::uint8_t written[] = {
      kHeaderStartRecord, kHeaderExtentsRecord, kHeaderExtentsMaxRecord, kHeaderDepthsRecord,
      kHeaderToolRecord,  kRapidRecord,         kFeedRecord,             kArcRecord,
      kArcOtherRecord,    kToolTableStartRecord, kToolTableEntryRecord};
  int rows = 0;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const RecordCode* row = FindRecordCode(byte);
    bool isWritten = false;
    for (std::uint8_t code : written) isWritten = isWritten || code == byte;
    EXPECT_EQ(row != nullptr, isWritten) << byte;
    if (row != nullptr) {
      EXPECT_EQ(row->code, byte);
      ++rows;
    }
  }
  EXPECT_EQ(rows, RecordCodesEnd() - RecordCodesBegin());  // no code listed twice
}

}  // namespace
}  // namespace usipost
