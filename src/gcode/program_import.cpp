// The program reader: splits the input into lines, parses and executes each block in order,
// stops at the program end and ends the last toolpath. Reading works on a fixed buffer that is
// refilled as lines are consumed, so a program of any length needs the same memory.
#include "gcode/program_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "gcode/parse_ahead.h"

namespace usipost::gcode {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct LineReader {
  ImportState state;
  BlockWords words;
};

// Executes one parsed line. False with reader.state.error filled (with its line).
bool ExecuteLine(ImportState& state, const BlockWords& words) {
  if (!ExecuteBlock(state, words)) {
    state.error.line = state.line;
    return false;
  }
  if (words.tapeMarker) {
    if (state.programStarted) state.ended = true;  // the closing "%"
    state.programStarted = true;
  }
  if (state.ended) state.counts.endLine = state.line;
  return true;
}

// Parses and executes one line, of which `readable` bytes may be read. False with
// reader.state.error filled (with its line).
bool ImportLine(LineReader& reader, std::string_view line, size_t readable) {
  ImportState& state = reader.state;
  if (++state.line == 1) line = WithoutByteOrderMark(line, &readable);
  if (!ParseBlock(line, readable, &reader.words, &state.error)) {
    state.error.line = state.line;
    return false;
  }
  return ExecuteLine(state, reader.words);
}

enum class BatchOutcome {
  kNext,    // the program goes on in the next batch
  kDone,    // the program or its file ended
  kFailed,  // the program cannot be imported: `error` says why
};

// Executes the lines of one parsed batch.
BatchOutcome ExecuteBatch(ImportState& state, const ParsedBatch& batch, ImportError* error) {
  for (int i = 0; i < batch.count && !state.ended; ++i) {
    ++state.line;
    if (!ExecuteLine(state, batch.lines[i].words)) {
      *error = state.error;
      return BatchOutcome::kFailed;
    }
  }
  if (state.ended) return BatchOutcome::kDone;
  switch (batch.end) {
    case BatchEnd::kMoreFollow:
      return BatchOutcome::kNext;
    case BatchEnd::kBadLine:
      state.error = batch.error;
      state.error.line = ++state.line;
      *error = state.error;
      return BatchOutcome::kFailed;
    case BatchEnd::kFileError:
      *error = batch.error;
      return BatchOutcome::kFailed;
    case BatchEnd::kFileEnd:
      break;
  }
  return BatchOutcome::kDone;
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
    if (!ImportLine(*reader, line, text.size())) return Failed(*reader, error);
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
  BatchOutcome outcome;
  {
    ParseAhead ahead;
    StartParseAhead(ahead, fd, path);
    while ((outcome = ExecuteBatch(reader->state, NextBatch(ahead), error)) ==
           BatchOutcome::kNext) {
      ReleaseBatch(ahead);
    }
  }  // the reading thread stops here, before the file is closed
  close(fd);
  if (outcome == BatchOutcome::kFailed) return false;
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
