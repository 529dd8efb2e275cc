// The record file writer hands full buffers to its own thread: the bytes reach the file whole and
// in order, and a write that fails on that thread is still reported, with its errno, to the
// thread that packs the records.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/jobs/record_file_writer.h"

namespace usipost {
namespace {

// Packs `count` bytes counting 0, 1, 2 ... into slots of `slot` bytes; 0 when a flush failed.
int PackCountingBytes(cli::RecordFileWriter& w, size_t count, size_t slot) {
  int ok = 1;
  for (size_t i = 0; i < count; i += slot) {
    unsigned char* bytes = cli::RecordSlot(w, slot, &ok);
    for (size_t k = 0; k < slot; ++k) bytes[k] = static_cast<unsigned char>((i + k) % 251);
    if (!ok) return 0;
  }
  return 1;
}

TEST(RecordFileWriter, WritesEveryBufferInOrderThroughTwoFiles) {
  constexpr size_t kSlot = 49;
  const size_t count = kSlot * (3 * cli::kRecordFileBuffer / kSlot + 7);  // past three buffers
  cli::RecordFileWriter w;
  for (const char* name : {"usipost_writer_a.rec", "usipost_writer_b.rec"}) {
    const std::string path = ::testing::TempDir() + name;
    ASSERT_EQ(cli::OpenRecordFileWriter(w, ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)), 1);
    ASSERT_EQ(PackCountingBytes(w, count, kSlot), 1);
    ASSERT_EQ(cli::CloseRecordFileWriter(w), 1);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), count);
    size_t wrong = 0;
    for (size_t i = 0; i < count; ++i) wrong += static_cast<unsigned char>(bytes[i]) != i % 251;
    EXPECT_EQ(wrong, 0u);
    std::remove(path.c_str());
  }
}

TEST(RecordFileWriter, AFailedWriteIsReportedByALaterFlushOrTheClose) {
  cli::RecordFileWriter w;
  ASSERT_EQ(cli::OpenRecordFileWriter(w, ::open("/dev/full", O_WRONLY)), 1);
  // The first full buffer is handed over before its write fails; the failure then stops the
  // packing at a later flush, or at the latest at the close.
  errno = 0;
  const int packed = PackCountingBytes(w, 3 * cli::kRecordFileBuffer, 64);
  const int closed = cli::CloseRecordFileWriter(w);
  EXPECT_EQ(packed && closed, 0);
  EXPECT_EQ(errno, ENOSPC);
}

}  // namespace
}  // namespace usipost
