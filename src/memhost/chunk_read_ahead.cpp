// Reads at an offset, and the helper thread of a record file's reader: it waits for a read, does
// it and hands back the count or the error.
#include "memhost/chunk_read_ahead.h"

#include <unistd.h>

#include <cerrno>

namespace usipost::memhost {

ssize_t ReadAt(int fd, off_t offset, unsigned char* into, std::size_t length) {
  std::size_t filled = 0;
  while (filled < length) {
    const ssize_t got = ::pread(fd, into + filled, length - filled,
                                offset + static_cast<off_t>(filled));
    // A signal that interrupts the read before it delivers anything costs a retry at the same
    // offset. Other errors give -1 even when earlier rounds had filled part of the buffer.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(filled);
}

// thread_ is the last member declared, so the mutex, condition and flags are initialised before
// Serve can touch them.
ChunkReadAhead::ChunkReadAhead() : thread_([this] { Serve(); }) {}

ChunkReadAhead::~ChunkReadAhead() {
  // Serve looks at stop_ before it takes a request, so stopping first could drop a read still
  // asked for.
  if (inFlight_) Wait();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ChunkReadAhead::Start(int fd, off_t offset, unsigned char* into, std::size_t length) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fd_ = fd;
    offset_ = offset;
    into_ = into;
    length_ = length;
    asked_ = true;
    done_ = false;
  }
  inFlight_ = true;
  changed_.notify_all();
}

ssize_t ChunkReadAhead::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
  done_ = false;
  inFlight_ = false;
  // errno belongs to each thread, so the helper's saved value is put back here for the caller.
  errno = error_;
  return got_;
}

void ChunkReadAhead::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return asked_ || stop_; });
    if (stop_) return;
    asked_ = false;
    const int fd = fd_;
    const off_t offset = offset_;
    unsigned char* into = into_;
    const std::size_t length = length_;
    // The read runs unlocked on local copies of the request; the lock is needed only to exchange
    // it and its result.
    lock.unlock();
    const ssize_t got = ReadAt(fd, offset, into, length);
    const int error = got < 0 ? errno : 0;
    lock.lock();
    got_ = got;
    error_ = error;
    done_ = true;
    changed_.notify_all();
  }
}

}  // namespace usipost::memhost
