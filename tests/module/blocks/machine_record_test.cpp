// Machine records: their 13 bytes, and their two output forms through a host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "module/blocks/machine_record.h"
#include "support/block_output.h"
#include "support/host_fixture.h"

namespace usipost {
namespace {

using testing::Hex;

// Each float is stored low byte first: 1.5 is 0x3FC00000, so it appears as 00 00 C0 3F. The row
// with 0.1 pins the narrowing, since the nearest float is 0x3DCCCCCD. Codes 250 and 251 need the
// full unsigned byte, and -0.0 must keep its sign bit, the 80 in the last row.
TEST(MachineRecordBytes, CodeThenThreeLittleEndianFloats) {
  struct Row {
    MachineRecord rec;
    const char* hex;
  };
  const Row rows[] = {
      {{20, {1.5, -2.25, 0.1}}, "14 00 00 C0 3F 00 00 10 C0 CD CC CC 3D"},
      {{250, {0.0, 0.0, 0.0}}, "FA 00 00 00 00 00 00 00 00 00 00 00 00"},
      {{251, {1.0, -0.0, 0.0}}, "FB 00 00 80 3F 00 00 00 80 00 00 00 00"},
  };
  for (const Row& row : rows) {
    unsigned char bytes[kMachineRecordSize];
    EncodeMachineRecord(row.rec, bytes);
    EXPECT_EQ(Hex(bytes, kMachineRecordSize), row.hex);
  }
}

using test_support::BlockOutput;
using Blocks = std::vector<std::string>;

const MachineRecord kFeedMove{20, {1.5, -2.25, 0.1}};

// Numbering is on and has a format, yet the bytes still begin with the record code 14, so no "N10
// " gets into the binary stream. The number moves by Nincr once per Nrep records: two records take
// it from 10 to 20, not to 30.
TEST(WriteMachineRecord, BinaryFormIsOneUnnumberedWriteThatCountsLikeABlock) {
  BlockOutput out;
  ExportContext& ctx = *out.ctx;
  ctx.settings.NwithBl = 1;
  ctx.settings.Nrep = 2;
  ctx.settings.Nincr = 10;
  ctx.counters.blockNumber = 10;
  BlockOutput::SetText(ctx.settings.Nszf, "N%d ");
  EXPECT_EQ(WriteMachineRecord(ctx, kFeedMove), 1);
  EXPECT_EQ(WriteMachineRecord(ctx, kFeedMove), 1);
  ASSERT_EQ(out.Writes().size(), 2u);
  EXPECT_EQ(Hex(out.Writes()[0]), "14 00 00 C0 3F 00 00 10 C0 CD CC CC 3D");
  EXPECT_EQ(ctx.counters.blocksInFile, 2);
  EXPECT_EQ(ctx.counters.blockNumber, 20);  // later text blocks count the records too
}

TEST(WriteMachineRecord, TextFormIsOneBlockWithItsNumber) {
  struct Row {
    MachineRecord rec;
    int numbered;
    const char* block;
  };
  // The text prints the narrowed float, not the double. Near 1234567 floats are 0.125 apart, so
  // 1234567.891 becomes 1234567.875.
  const Row rows[] = {
      {kFeedMove, 0, "20 1.500000 -2.250000 0.100000\n"},
      {kFeedMove, 1, "N7 20 1.500000 -2.250000 0.100000\n"},
      {{250, {3, 0, 0}}, 0, "250 3.000000 0.000000 0.000000\n"},  // codes print unsigned
      {{251, {-0.0, 1e6, 0.1}}, 0, "251 -0.000000 1000000.000000 0.100000\n"},
      {{10, {1234567.891, 0, 0}}, 0, "10 1234567.875000 0.000000 0.000000\n"},  // the float
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.block);
    BlockOutput out;
    out.ctx->settings.VarAv09 = 1;
    out.ctx->settings.NwithBl = row.numbered;
    out.ctx->counters.blockNumber = 7;
    BlockOutput::SetText(out.ctx->settings.Nszf, "N%d ");
    EXPECT_EQ(WriteMachineRecord(*out.ctx, row.rec), 1);
    EXPECT_EQ(out.Writes(), Blocks{row.block});
  }
}

// The check is on the float the record carries: a double above FLT_MAX that still rounds to it
// is written as FLT_MAX; the first double that rounds to infinity (2^128 - 2^103) is refused.
const double kFloatMax = std::numeric_limits<float>::max();
// FLT_MAX is 2^128 - 2^104, and the next float step would be 2^128. This value is the midpoint
// between them, and the tie rounds to even, which is upwards to infinity. A double holds it
// exactly, so nextafter on it gives the last value that still narrows to FLT_MAX.
const double kFirstInfinite = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);

TEST(WriteMachineRecord, ValuesThatNarrowToFiniteFloatsAreWrittenInBothForms) {
  struct Row {
    double x;
    const char* hex;
  };
  const Row rows[] = {
      {kFloatMax, "14 FF FF 7F 7F 00 00 00 00 00 00 00 00"},
      {std::nextafter(kFloatMax, INFINITY), "14 FF FF 7F 7F 00 00 00 00 00 00 00 00"},
      {-std::nextafter(kFirstInfinite, 0.0), "14 FF FF 7F FF 00 00 00 00 00 00 00 00"},
  };
  for (const Row& row : rows) {
    for (int text : {0, 1}) {
      BlockOutput out;
      out.ctx->settings.VarAv09 = text;
      EXPECT_EQ(WriteMachineRecord(*out.ctx, {20, {row.x, 0.0, 0.0}}), 1) << row.x;
      ASSERT_EQ(out.Writes().size(), 1u);
      // The hex rows describe the binary form only; for text the test checks just that one write
      // happened without a message.
      if (text == 0) {
        EXPECT_EQ(Hex(out.Writes()[0]), row.hex);
      }
      EXPECT_TRUE(out.host.messages.empty());
    }
  }
}

// The message names the first bad axis in X, Y, Z order: with 1e103 in all three, only X is
// reported. Nothing is written or counted, even when an earlier axis is fine.
TEST(WriteMachineRecord, ARecordNotFiniteAsFloatsIsRefusedWhole) {
  struct Row {
    MachineRecord rec;
    const char* message;
  };
  const Row rows[] = {
      {{20, {kFirstInfinite, 0.0, 0.0}},
       "Toolpath PCR NO DEFINED: X = 3.40282357e+38 out of range in record 20"},
      {{10, {0.5, -1e300, 0.0}}, "Toolpath PCR NO DEFINED: Y = -1e+300 out of range in record 10"},
      {{30, {0.5, 0.5, NAN}}, "Toolpath PCR NO DEFINED: Z = nan out of range in record 30"},
      {{1, {1e103, 1e103, 1e103}}, "Toolpath PCR NO DEFINED: X = 1e+103 out of range in record 1"},
      {{251, {1.0, INFINITY, 0.0}}, "Toolpath PCR NO DEFINED: Y = inf out of range in record 251"},
  };
  for (const Row& row : rows) {
    for (int text : {0, 1}) {
      BlockOutput out;
      out.ctx->settings.VarAv09 = text;
      EXPECT_EQ(WriteMachineRecord(*out.ctx, row.rec), 0);
      EXPECT_TRUE(out.Writes().empty());
      EXPECT_EQ(out.ctx->counters.blocksInFile, 0);
      EXPECT_EQ(out.host.messages, std::vector<std::string>{row.message});
    }
  }
}

TEST(WriteMachineRecord, AFailedWriteReturnsZeroAndCountsNothing) {
  for (int text : {0, 1}) {
    BlockOutput out;
    out.ctx->settings.VarAv09 = text;
    // The value is the ordinal of the write that fails, so 1 hits the very first one.
    out.host.faults.writeFileOut = 1;
    EXPECT_EQ(WriteMachineRecord(*out.ctx, kFeedMove), 0);
    EXPECT_EQ(out.ctx->counters.blocksInFile, 0);
    EXPECT_EQ(out.host.messages.size(), 1u);
  }
}

// The parameters run depth, dim, angle, but the table entry is filled as angle, dim, depth.
void AddTool(ExportContext& ctx, double depth, double dim, double angle) {
  ctx.tool.toolTable[ctx.tool.toolTableCount++] = {angle, dim, depth};
}

// The start record 250 carries the entry count in X. Each 251 record then holds depth and dim
// times 1000 and twice the angle: 0.012, 0.0005 and 30 give 12, 0.5 and 60.
TEST(WriteToolTable, StartRecordThenOneRecordPerEntry) {
  BlockOutput out;
  ExportContext& ctx = *out.ctx;
  ctx.settings.VarAv09 = 1;
  // A return of 1 means that nothing failed, not that something was written.
  EXPECT_EQ(WriteToolTable(ctx), 1);  // VarAv08 off: nothing
  EXPECT_TRUE(out.Writes().empty());

  ctx.settings.VarAv08 = 1;
  EXPECT_EQ(WriteToolTable(ctx), 1);  // an empty table: the start record alone
  EXPECT_EQ(out.Writes(), Blocks{"250 0.000000 0.000000 0.000000\n"});

  AddTool(ctx, 0.005, 0.002, 45.0);
  AddTool(ctx, 0.012, 0.0005, 30.0);
  EXPECT_EQ(WriteToolTable(ctx), 1);
  // The same output is used throughout, so the start record of the earlier empty table is still
  // the first block here.
  EXPECT_EQ(out.Writes(), (Blocks{"250 0.000000 0.000000 0.000000\n",
                                  "250 2.000000 0.000000 0.000000\n",
                                  "251 5.000000 2.000000 90.000000\n",
                                  "251 12.000000 0.500000 60.000000\n"}));
}

TEST(WriteToolTable, StopsAtTheFirstFailedRecord) {
  BlockOutput out;
  ExportContext& ctx = *out.ctx;
  ctx.settings.VarAv08 = 1;
  AddTool(ctx, 0.005, 0.002, 45.0);
  AddTool(ctx, 0.012, 0.0005, 30.0);
  out.host.faults.writeFileOut = 2;
  EXPECT_EQ(WriteToolTable(ctx), 0);
  ASSERT_EQ(out.Writes().size(), 1u);
  // The count 2.0 (00 00 00 40) goes out before the entries, so it stays 2 although no entry
  // record follows.
  EXPECT_EQ(Hex(out.Writes()[0]), "FA 00 00 00 40 00 00 00 00 00 00 00 00");
}

}  // namespace
}  // namespace usipost
