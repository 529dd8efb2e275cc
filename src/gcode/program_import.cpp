// The program reader: splits the input into lines, parses and executes each block in order,
// stops at the program end and ends the last toolpath. Reading works on a fixed buffer that is
// refilled as lines are consumed, so a program of any length needs the same memory.
#include "gcode/program_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace usipost::gcode {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct LineReader {
  ImportState state;
  BlockWords words;
};

// Executes the block of the line just parsed into reader.words. False with reader.state.error
// filled (with its line).
bool ExecuteLine(LineReader& reader, bool parsed) {
  ImportState& state = reader.state;
  if (!parsed || !ExecuteBlock(state, reader.words)) {
    state.error.line = state.line;
    return false;
  }
  if (reader.words.tapeMarker) {
    if (state.programStarted) state.ended = true;  // the closing "%"
    state.programStarted = true;
  }
  if (state.ended) state.counts.endLine = state.line;
  return true;
}

// Parses and executes one line; `tryPlainReader`: a "\n" follows it in memory and the reader of
// plain blocks has not refused it yet.
bool ImportLine(LineReader& reader, std::string_view line, bool tryPlainReader) {
  ImportState& state = reader.state;
  ++state.line;
  if (state.line == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    line.remove_prefix(kByteOrderMark.size());
  }
  const bool parsed = tryPlainReader ? ParseBlockBeforeLineEnd(line, &reader.words, &state.error)
                                     : ParseBlock(line, &reader.words, &state.error);
  return ExecuteLine(reader, parsed);
}

// Imports the whole lines of buffer[begin, end), which a "\n" follows at `end` in memory (put
// there when the buffer does not end a line). The common block finds its own line end as it is
// read; any other line is found with memchr and read in full. Returns where the unfinished line
// at the end begins, or nullptr when a line failed; a line that ends at `end` counts as
// unfinished unless `atEnd` (the last line of the file, without a line end).
const char* ImportLines(LineReader& reader, const char* p, const char* end, bool atEnd) {
  while (p < end && !reader.state.ended) {
    const char* lineEnd = ParsePlainLine(p, &reader.words);
    if (lineEnd != nullptr && (lineEnd < end || atEnd)) {
      ++reader.state.line;  // the first line is never plain when it starts with a byte order mark
      if (!ExecuteLine(reader, true)) return nullptr;
      p = lineEnd + 1;
      continue;
    }
    lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lineEnd == nullptr) {
      if (!atEnd) return p;
      lineEnd = end;
    }
    // The plain reader refused this line (a line with a byte order mark is read in full too).
    const std::string_view line(p, static_cast<size_t>(lineEnd - p));
    if (!ImportLine(reader, line, false)) return nullptr;
    p = lineEnd + 1;
  }
  return p;
}

void StartReader(LineReader& reader, const ImportOptions& options, const RecordSink& sink) {
  reader.state.options = options;
  reader.state.sink = sink;
}

bool FinishReader(LineReader& reader, ImportCounts* counts, ImportError* error) {
  ImportState& state = reader.state;
  state.counts.lines = state.line;
  if (!FinishToolpaths(state)) {
    *error = state.error;
    return false;
  }
  if (state.counts.toolpaths == 0) {
    SetError(error, 0, "the program has no moves");
    error->line = 0;
    return false;
  }
  *counts = state.counts;
  return true;
}

bool Failed(LineReader& reader, ImportError* error) {
  *error = reader.state.error;
  return false;
}

}  // namespace

bool ImportProgramText(std::string_view text, const ImportOptions& options, const RecordSink& sink,
                       ImportCounts* counts, ImportError* error) {
  auto reader = std::make_unique<LineReader>();
  StartReader(*reader, options, sink);
  while (!text.empty() && !reader->state.ended) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!ImportLine(*reader, line, end != std::string_view::npos)) return Failed(*reader, error);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return FinishReader(*reader, counts, error);
}

bool ImportProgramFile(const char* path, const ImportOptions& options, const RecordSink& sink,
                       ImportCounts* counts, ImportError* error) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, 0, "cannot open %s: %s", path, std::strerror(errno));
    error->line = 0;
    return false;
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  auto reader = std::make_unique<LineReader>();
  StartReader(*reader, options, sink);
  // One byte more than a chunk, for the line end that stops the reader of plain blocks.
  std::unique_ptr<char[]> buffer(new char[kReadChunkSize + 1]);
  size_t held = 0;  // bytes of an unfinished line at the start of the buffer
  bool ok = true;
  while (!reader->state.ended) {
    const ssize_t got = read(fd, buffer.get() + held, kReadChunkSize - held);
    if (got < 0) {
      if (errno == EINTR) continue;
      SetError(error, 0, "cannot read %s: %s", path, std::strerror(errno));
      error->line = reader->state.line + 1;
      close(fd);
      return false;
    }
    const bool atEnd = got == 0;
    char* const end = buffer.get() + held + static_cast<size_t>(got);
    *end = '\n';
    const char* rest = ImportLines(*reader, buffer.get(), end, atEnd);
    if (rest == nullptr) {
      ok = false;
      break;
    }
    if (atEnd || reader->state.ended) break;
    held = static_cast<size_t>(end - rest);
    if (held == kReadChunkSize) {
      SetError(error, 0, "the line is longer than %zu bytes", kReadChunkSize);
      error->line = reader->state.line + 1;
      close(fd);
      return false;
    }
    std::memmove(buffer.get(), rest, held);
  }
  close(fd);
  if (!ok) return Failed(*reader, error);
  return FinishReader(*reader, counts, error);
}

bool LooksLikeProgram(std::string_view start) {
  if (start.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    start.remove_prefix(kByteOrderMark.size());
  }
  for (char c : start) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c != '{' && c != '[';  // a JSON text, even of the wrong shape, is a job file
  }
  return true;
}

}  // namespace usipost::gcode
