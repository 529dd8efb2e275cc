// The record file writer: the packing thread fills one buffer while the writing thread writes
// the other; a flush waits for the previous write, swaps the buffers and wakes the writer. A
// failed write is reported by the next flush or the close, with its errno.
#include "cli/jobs/record_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace usipost::cli {

namespace {

// 0, or the errno of the failure.
int WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

void WriteLoop(RecordFileWriter* w) {
  std::unique_lock<std::mutex> hold(w->lock);
  for (;;) {
    w->changed.wait(hold, [w] { return w->busy || w->stopping; });
    if (!w->busy) return;  // stopping, and nothing left to write
    const int fd = w->pendingFd;
    const unsigned char* data = w->spare.get();
    const size_t size = w->pending;
    hold.unlock();
    const int failure = WriteAll(fd, data, size);
    hold.lock();
    if (w->failure == 0) w->failure = failure;
    w->busy = false;
    w->changed.notify_all();
  }
}

// The errno of a failed write since the file was opened, once the last write is done.
int WaitForWrites(RecordFileWriter& w) {
  std::unique_lock<std::mutex> hold(w.lock);
  w.changed.wait(hold, [&w] { return !w.busy; });
  return w.failure;
}

}  // namespace

RecordFileWriter::RecordFileWriter() = default;

RecordFileWriter::~RecordFileWriter() {
  if (thread.joinable()) {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
    }
    changed.notify_all();
    thread.join();
  }
  if (fd >= 0) close(fd);
}

int OpenRecordFileWriter(RecordFileWriter& w, int fd) {
  WaitForWrites(w);
  w.fd = fd;
  if (w.fd < 0) return 0;
  if (!w.fill) {
    w.fill = std::make_unique<unsigned char[]>(kRecordFileBuffer);
    w.spare = std::make_unique<unsigned char[]>(kRecordFileBuffer);
  }
  if (!w.thread.joinable()) {
    try {
      w.thread = std::thread(WriteLoop, &w);
    } catch (const std::system_error&) {
      // No thread to be had: every flush then writes its buffer itself.
    }
  }
  w.used = 0;
  w.failure = 0;  // the writer is idle: no other thread reads it now
  return 1;
}

int FlushRecordFileWriter(RecordFileWriter& w) {
  if (!w.thread.joinable()) {
    if (w.failure == 0) w.failure = WriteAll(w.fd, w.fill.get(), w.used);
    w.used = 0;
    errno = w.failure;
    return w.failure == 0;
  }
  int failure;
  {
    std::unique_lock<std::mutex> hold(w.lock);
    w.changed.wait(hold, [&w] { return !w.busy; });
    failure = w.failure;
    if (failure == 0 && w.used > 0) {
      std::swap(w.fill, w.spare);
      w.pending = w.used;
      w.pendingFd = w.fd;
      w.busy = true;
    }
  }
  w.used = 0;
  w.changed.notify_all();
  errno = failure;
  return failure == 0;
}

int CloseRecordFileWriter(RecordFileWriter& w) {
  // The rest is written here: handing it over and waiting for it would cost a wake-up of the
  // writing thread for every record file, which small toolpaths feel.
  int failure = WaitForWrites(w);
  if (failure == 0) failure = WriteAll(w.fd, w.fill.get(), w.used);
  w.used = 0;
  const int fd = std::exchange(w.fd, -1);
  if (close(fd) != 0 && failure == 0) failure = errno;
  errno = failure;
  return failure == 0;
}

}  // namespace usipost::cli
