// Record files read in chunks of pages: every record comes back whole and in order across the
// chunk boundaries (records straddle them), again after a rewind, and a file cut short inside a
// later chunk is told once with the number of its broken record.
#include "reference_host/record_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/host_fixture.h"

namespace usipost::testing {
namespace {

using ::testing::HasSubstr;

// Records of a chunk, the last of them straddling into the next one.
constexpr int kChunkRecords =
    static_cast<int>(reference_host::kRecordFileChunkBytes / reference_host::kRecordFileRecordSize) + 1;

// Records whose type byte and coordinates say where they stand in the file.
std::vector<MemRecord> NumberedRecords(int count) {
  std::vector<MemRecord> records;
  for (int i = 0; i < count; ++i) {
    records.push_back(Arc(static_cast<unsigned char>(i % 251), i, -i, 0.5 * i, i + 1, i + 2, i + 3));
  }
  return records;
}

TEST(RecordFile, RecordsComeBackWholeAcrossChunksAndAfterARewind) {
  TempDir dir;
  const int count = 2 * kChunkRecords + 7;
  const std::vector<MemRecord> records = NumberedRecords(count);
  std::string error;
  ASSERT_TRUE(reference_host::WriteRecordFile(dir / "p.rec", records, &error)) << error;
  reference_host::RecordFileReader reader;
  ASSERT_TRUE(reference_host::OpenRecordFile(reader, dir / "p.rec", &error)) << error;
  for (int pass = 0; pass < 2; ++pass) {
    PathRecord expected, got;
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(reference_host::ReadRecordFile(reader, &got, &error), 1) << "record " << i;
      reference_host::SerialisePathRecord(records[i], &expected);
      ASSERT_EQ(Hex(got.bytes, 49), Hex(expected.bytes, 49)) << "record " << i;
    }
    EXPECT_EQ(reference_host::ReadRecordFile(reader, &got, &error), 0);
    EXPECT_EQ(reader.recordIndex, count);
    ASSERT_TRUE(reference_host::RewindRecordFile(reader, &error)) << error;
  }
}

TEST(RecordFile, AFileCutShortInALaterChunkIsToldOnce) {
  TempDir dir;
  const int whole = kChunkRecords + 3;
  WriteText(dir / "p.rec", std::string(49 * whole + 20, '\x01'));
  reference_host::RecordFileReader reader;
  std::string error;
  ASSERT_TRUE(reference_host::OpenRecordFile(reader, dir / "p.rec", &error));
  PathRecord r;
  int read = 0;
  while (reference_host::ReadRecordFile(reader, &r, &error) == 1) ++read;
  EXPECT_EQ(read, whole);
  EXPECT_THAT(error, HasSubstr("record " + std::to_string(whole + 1) + " is cut short"));
  EXPECT_EQ(reference_host::ReadRecordFile(reader, &r, &error), 0);  // then the file simply ends
}

// A job of thousands of record files must not hold the chunks of every file it has read.
TEST(RecordFile, AClosedReaderHoldsNoChunksAndOpensAgainFromTheStart) {
  TempDir dir;
  const std::vector<MemRecord> records = NumberedRecords(kChunkRecords + 2);
  std::string error;
  ASSERT_TRUE(reference_host::WriteRecordFile(dir / "p.rec", records, &error)) << error;
  reference_host::RecordFileReader reader;
  PathRecord first, got;
  reference_host::SerialisePathRecord(records[0], &first);
  for (int open = 0; open < 2; ++open) {
    ASSERT_TRUE(reference_host::OpenRecordFile(reader, dir / "p.rec", &error)) << error;
    for (int i = 0; i < kChunkRecords; ++i) {
      ASSERT_EQ(reference_host::ReadRecordFile(reader, &got, &error), 1);
    }
    reference_host::CloseRecordFile(reader);  // in the middle of the file, a read ahead in flight
    EXPECT_EQ(reader.storage, nullptr);
    EXPECT_EQ(reference_host::ReadRecordFile(reader, &got, &error), 0);
  }
  ASSERT_TRUE(reference_host::OpenRecordFile(reader, dir / "p.rec", &error)) << error;
  ASSERT_EQ(reference_host::ReadRecordFile(reader, &got, &error), 1);
  EXPECT_EQ(Hex(got.bytes, 49), Hex(first.bytes, 49));
}

// Every record a reader gives until the end, as hex, twice (a rewind between).
std::vector<std::string> ReadTwice(reference_host::RecordFileReader& reader) {
  std::vector<std::string> out;
  std::string error;
  for (int pass = 0; pass < 2; ++pass) {
    PathRecord got;
    while (reference_host::ReadRecordFile(reader, &got, &error) == 1) out.push_back(Hex(got.bytes, 49));
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_TRUE(reference_host::RewindRecordFile(reader, &error)) << error;
  }
  return out;
}

std::vector<std::string> Expected(const std::vector<MemRecord>& records) {
  std::vector<std::string> out;
  for (int pass = 0; pass < 2; ++pass) {
    for (const MemRecord& r : records) {
      PathRecord bytes;
      reference_host::SerialisePathRecord(r, &bytes);
      out.push_back(Hex(bytes.bytes, 49));
    }
  }
  return out;
}

// A source opened once serves every reading: held whole below its limit (what the file held then,
// whatever becomes of it), else kept open with a chunk of its own, read across chunks.
TEST(RecordSource, HeldOrKeptOpenItReadsAsTheFileDid) {
  TempDir dir;
  const std::vector<MemRecord> records = NumberedRecords(kChunkRecords + 5);
  std::string error;
  ASSERT_TRUE(reference_host::WriteRecordFile(dir / "p.rec", records, &error)) << error;
  const long long size = 49LL * static_cast<long long>(records.size());
  for (long long holdUpTo : {size, size - 49}) {
    MemToolpath toolpath;
    toolpath.recordsFile = dir / "p.rec";
    toolpath.recordSource = std::make_shared<reference_host::RecordSource>();
    ASSERT_TRUE(reference_host::OpenRecordSource(*toolpath.recordSource, toolpath.recordsFile,
                                                 holdUpTo, true, &error)) << error;
    EXPECT_EQ(toolpath.recordSource->held, holdUpTo == size);
    EXPECT_EQ(toolpath.recordSource->size, size);
    if (holdUpTo == size) WriteText(dir / "p.rec", "changed");  // held: read before
    reference_host::RecordFileReader reader;
    ASSERT_TRUE(reference_host::OpenToolpathRecords(reader, toolpath, &error)) << error;
    EXPECT_EQ(ReadTwice(reader), Expected(records)) << holdUpTo;
    reference_host::CloseRecordFile(reader);
    ASSERT_TRUE(reference_host::WriteRecordFile(dir / "p.rec", records, &error)) << error;
  }
  reference_host::RecordSource cut;
  WriteText(dir / "cut.rec", std::string(50, '\x01'));
  EXPECT_FALSE(reference_host::OpenRecordSource(cut, dir / "cut.rec", 1 << 20, true, &error));
  EXPECT_THAT(error, HasSubstr("record 2 is cut short"));
}

// Toolpaths packed one after another into a spool file: each reads its own range and no more.
TEST(RecordSource, RangesOfASpoolReadTheirOwnRecords) {
  auto spool = std::make_shared<reference_host::SpoolFile>();
  std::string error;
  ASSERT_TRUE(reference_host::CreateSpoolFile(*spool, &error)) << error;
  const std::vector<std::vector<MemRecord>> parts = {NumberedRecords(3), NumberedRecords(kChunkRecords + 9),
                                                     {}, NumberedRecords(1)};
  std::vector<MemToolpath> toolpaths(parts.size());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    auto source = std::make_shared<reference_host::RecordSource>();
    source->spool = spool;
    source->base = spool->size;
    for (const MemRecord& r : parts[k]) {
      PathRecord bytes;
      reference_host::SerialisePathRecord(r, &bytes);
      ASSERT_TRUE(reference_host::AppendToSpool(*spool, bytes.bytes, 49, &error)) << error;
    }
    source->size = spool->size - source->base;
    toolpaths[k].recordSource = source;
  }
  for (std::size_t k = 0; k < parts.size(); ++k) {
    reference_host::RecordFileReader reader;
    ASSERT_TRUE(reference_host::OpenToolpathRecords(reader, toolpaths[k], &error)) << error;
    EXPECT_EQ(ReadTwice(reader), Expected(parts[k])) << "toolpath " << k;
  }
}

}  // namespace
}  // namespace usipost::testing
