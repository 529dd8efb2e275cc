// Writes the record files of an import on a thread of its own: the import packs records into one
// buffer while the kernel copies the previous one into the file, so writing the records costs
// the import little more than packing them. Two fixed buffers, whatever the number of records.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace usipost::cli {

// Bytes packed before they are handed to the writing thread.
inline constexpr size_t kRecordFileBuffer = 1 << 20;

struct RecordFileWriter {
  // Used by the packing thread only.
  int fd = -1;                            // the record file being written; -1: none
  std::unique_ptr<unsigned char[]> fill;  // the buffer records are packed into
  size_t used = 0;                        // bytes of `fill` in use

  // Shared with the writing thread, under `lock`.
  std::mutex lock;
  std::condition_variable changed;
  std::unique_ptr<unsigned char[]> spare;  // the buffer being written, then free again
  size_t pending = 0;                      // bytes of `spare` to write to `pendingFd`
  int pendingFd = -1;
  bool busy = false;      // `spare` is being written
  bool stopping = false;  // the writer goes away: the thread ends
  int failure = 0;        // errno of the first failed write since the file was opened
  std::thread thread;  // the writing thread; none when it could not be started

  RecordFileWriter();
  RecordFileWriter(const RecordFileWriter&) = delete;
  RecordFileWriter& operator=(const RecordFileWriter&) = delete;
  ~RecordFileWriter();  // waits for the last write; closes a file still open
};

// Each returns 1, or 0 with errno set to why the file could not be written.
// The writer takes `fd`, a file opened for writing (made by the one writer of files), and closes it.
int OpenRecordFileWriter(RecordFileWriter& w, int fd);
// Hands the packed bytes to the writing thread (after its previous write is done).
int FlushRecordFileWriter(RecordFileWriter& w);
// Writes what is left, waits for it and closes the file.
int CloseRecordFileWriter(RecordFileWriter& w);

// Room for one more record of `size` bytes in the fill buffer, flushed first when full.
inline unsigned char* RecordSlot(RecordFileWriter& w, size_t size, int* ok) {
  if (w.used + size > kRecordFileBuffer) *ok = FlushRecordFileWriter(w);
  unsigned char* slot = w.fill.get() + w.used;
  w.used += size;
  return slot;
}

}  // namespace usipost::cli
