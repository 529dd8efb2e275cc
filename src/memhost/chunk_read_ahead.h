// One read of a file at a time in a helper thread, so that the kernel's copy of the next chunk of
// a record file out of the page cache runs while the caller converts the records of this one.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace usipost::memhost {

// Reads `length` bytes of `fd` at `offset` into `into`, however the system splits the read: the
// bytes read (fewer only where the file ends), or -1 with errno set.
ssize_t ReadAt(int fd, off_t offset, unsigned char* into, std::size_t length);

class ChunkReadAhead {
 public:
  ChunkReadAhead();
  ChunkReadAhead(const ChunkReadAhead&) = delete;
  ChunkReadAhead& operator=(const ChunkReadAhead&) = delete;
  ~ChunkReadAhead();  // waits for the read in flight, then ends the thread

  // Starts reading `length` bytes of `fd` at `offset` into `into`; none may be in flight.
  void Start(int fd, off_t offset, unsigned char* into, std::size_t length);
  bool InFlight() const { return inFlight_; }
  // Waits for the read started last and answers as ReadAt.
  ssize_t Wait();

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool inFlight_ = false;  // started and not yet waited for (the caller's view)
  bool asked_ = false;     // a read waits for the thread
  bool done_ = false;      // the thread finished it
  bool stop_ = false;
  int fd_ = -1;
  off_t offset_ = 0;
  unsigned char* into_ = nullptr;
  std::size_t length_ = 0;
  ssize_t got_ = 0;
  int error_ = 0;
  std::thread thread_;
};

}  // namespace usipost::memhost
