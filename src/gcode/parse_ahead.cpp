// The reading thread of a program file: chunks of the file into a fixed buffer, lines out of the
// chunks, words out of the lines, into the next free batch of the ring. It stops at the end of
// the file, at the first line it cannot parse or read, or when the importing thread cancels.
#include "gcode/parse_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "gcode/program_import.h"

namespace usipost::gcode {

namespace {

// Bytes past the end of the read buffer that the parser may read, so that the numbers of the
// last line in it are read eight bytes at a time too.
constexpr size_t kReadPadding = 16;

struct BatchFiller {
  ParseAhead* ahead;
  ParsedBatch* batch;  // being filled; nullptr once cancelled
  long long line = 0;  // lines read
};

// The next batch of the ring once the importing thread has given it back; nullptr when cancelled.
ParsedBatch* FreeBatch(ParseAhead& a) {
  std::unique_lock<std::mutex> hold(a.lock);
  a.changed.wait(hold, [&a] { return a.cancelled || a.parsed - a.executed < kBatchCount; });
  if (a.cancelled) return nullptr;
  ParsedBatch* batch = &a.batches[a.parsed % kBatchCount];
  batch->count = 0;
  batch->end = BatchEnd::kMoreFollow;
  batch->error = {};
  return batch;
}

// Hands the batch to the importing thread and takes the next. False when reading stops.
bool PassBatch(BatchFiller& f) {
  const bool last = f.batch->end != BatchEnd::kMoreFollow;
  {
    std::lock_guard<std::mutex> hold(f.ahead->lock);
    ++f.ahead->parsed;
  }
  f.ahead->changed.notify_all();
  if (last) return false;
  f.batch = FreeBatch(*f.ahead);
  return f.batch != nullptr;
}

// The comment is copied out of the read buffer, which the next chunk overwrites.
void KeepComment(ParsedLine& line) {
  const size_t n = std::min(line.words.comment.size(), sizeof line.comment);
  std::memcpy(line.comment, line.words.comment.data(), n);
  line.words.comment = std::string_view(line.comment, n);
}

// Parses one line (with `readable` bytes from its start) into the batch. False when reading stops.
bool AddLine(BatchFiller& f, std::string_view text, size_t readable) {
  if (++f.line == 1) text = WithoutByteOrderMark(text, &readable);
  ParsedLine& line = f.batch->lines[f.batch->count];
  if (!ParseBlock(text, readable, &line.words, &f.batch->error)) {
    f.batch->end = BatchEnd::kBadLine;
    return PassBatch(f);
  }
  KeepComment(line);
  return ++f.batch->count < kBatchLines || PassBatch(f);
}

bool EndBatches(BatchFiller& f, BatchEnd end) {
  f.batch->end = end;
  return PassBatch(f);
}

// The error of the file for the line after the last one read.
bool FileError(BatchFiller& f) {
  f.batch->error.line = f.line + 1;
  return EndBatches(f, BatchEnd::kFileError);
}

void ReadAndParse(ParseAhead* ahead) {
  BatchFiller f{ahead, FreeBatch(*ahead)};
  if (f.batch == nullptr) return;
  std::unique_ptr<char[]> buffer(new char[kReadChunkSize + kReadPadding]());
  const char* const bufferEnd = buffer.get() + kReadChunkSize + kReadPadding;
  size_t held = 0;  // bytes of an unfinished line at the start of the buffer
  for (;;) {
    const ssize_t got = read(ahead->fd, buffer.get() + held, kReadChunkSize - held);
    if (got < 0) {
      if (errno == EINTR) continue;
      SetError(&f.batch->error, 0, "cannot read %s: %s", ahead->path, std::strerror(errno));
      FileError(f);
      return;
    }
    const char* p = buffer.get();
    const char* const end = p + held + static_cast<size_t>(got);
    for (;;) {
      const char* newline =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (newline == nullptr) break;
      const std::string_view text(p, static_cast<size_t>(newline - p));
      if (!AddLine(f, text, static_cast<size_t>(bufferEnd - p))) return;
      p = newline + 1;
    }
    held = static_cast<size_t>(end - p);
    if (got == 0) {
      if (held > 0 && !AddLine(f, std::string_view(p, held), static_cast<size_t>(bufferEnd - p))) {
        return;  // the last line, without a line end
      }
      EndBatches(f, BatchEnd::kFileEnd);
      return;
    }
    if (held == kReadChunkSize) {
      SetError(&f.batch->error, 0, "the line is longer than %zu bytes", kReadChunkSize);
      FileError(f);
      return;
    }
    std::memmove(buffer.get(), p, held);
  }
}

}  // namespace

ParseAhead::~ParseAhead() {
  if (!thread.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(lock);
    cancelled = true;
  }
  changed.notify_all();
  thread.join();
}

void StartParseAhead(ParseAhead& ahead, int fd, const char* path) {
  ahead.fd = fd;
  ahead.path = path;
  ahead.batches = std::make_unique<ParsedBatch[]>(kBatchCount);
  ahead.thread = std::thread(ReadAndParse, &ahead);
}

const ParsedBatch& NextBatch(ParseAhead& ahead) {
  std::unique_lock<std::mutex> hold(ahead.lock);
  ahead.changed.wait(hold, [&ahead] { return ahead.executed < ahead.parsed; });
  return ahead.batches[ahead.executed % kBatchCount];
}

void ReleaseBatch(ParseAhead& ahead) {
  {
    std::lock_guard<std::mutex> hold(ahead.lock);
    ++ahead.executed;
  }
  ahead.changed.notify_all();
}

}  // namespace usipost::gcode
