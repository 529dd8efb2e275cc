// The program reader: splits the input into lines, parses and executes each block in order,
// stops at the program end and ends the last toolpath. Reading works on a fixed buffer that is
// refilled as lines are consumed, so a program of any length needs the same memory.
#include "gcode/program_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

#include "gcode/control_flow.h"
#include "gcode/subroutine_files.h"

namespace usipost::gcode {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// How often (in executed blocks) the import asks whether it was interrupted.
constexpr long long kInterruptionCheck = 1 << 12;

struct LineReader {
  ImportState state;
  BlockWords words;
  ControlFlow flow;
  long long executed = 0;  // blocks executed, loops counted each time round
  long long checkAt = 0;   // the count at which CountedOut looks again
  int file = 0;            // the file being read (flow.files)
};

// The count of executed blocks at which the reader looks again after `executed`: the next
// multiple of kInterruptionCheck, or the first count past the limit when that comes sooner.
long long NextCheck(long long executed, long long maxBlocks) {
  const long long interruption = (executed / kInterruptionCheck + 1) * kInterruptionCheck;
  const long long pastLimit =
      maxBlocks < 0 ? 1 : maxBlocks == LLONG_MAX ? LLONG_MAX : maxBlocks + 1;
  return std::min(interruption, pastLimit);
}

// Called when the count of executed blocks reaches reader.checkAt, so that a block costs one
// comparison for both checks.
[[gnu::cold]] bool CountedOut(LineReader& reader) {
  ImportState& state = reader.state;
  reader.checkAt = NextCheck(reader.executed, state.options.maxBlocks);
  if (reader.executed > state.options.maxBlocks) {
    return SetError(&state.error, 0,
                    "the program has executed more than %lld blocks: a loop without end? "
                    "(--max-blocks raises the limit)",
                    state.options.maxBlocks);
  }
  if (reader.executed % kInterruptionCheck == 0 && state.options.interrupted != nullptr &&
      state.options.interrupted() != 0) {
    return SetError(&state.error, 0, "interrupted");
  }
  return true;
}

[[gnu::cold]] void Note(LineReader& reader) {
  const ImportOptions& o = reader.state.options;
  static constexpr const char* kKinds[] = {"", "MSG", "DEBUG", "PRINT"};
  if (o.note != nullptr) {
    o.note(o.noteContext, reader.state.line, kKinds[reader.words.message],
           reader.words.messageText);
  }
}

// M98 and M99 with the rest of their block: the block first, then the call or the return.
[[gnu::cold]] bool RunSubprogramCodes(LineReader& reader, LinePlace here, LinePlace next) {
  BlockWords& w = reader.words;
  int call = 0, column = 1;
  int kept = 0;
  for (int i = 0; i < w.mCount; ++i) {
    if (w.m[i].code == 98 || w.m[i].code == 99) {
      call = w.m[i].code;
      column = w.m[i].column;
    } else {
      w.m[kept++] = w.m[i];
    }
  }
  w.mCount = kept;
  BlockWords rest = w;
  if (call == 98) rest.present &= ~(LetterBit('P') | LetterBit('L'));
  if ((rest.present || rest.gCount || rest.mCount || !rest.comment.empty()) &&
      !ExecuteBlock(reader.state, rest)) {
    return false;
  }
  if (call == 98) return CallSubprogram(reader.state, reader.flow, w, here, next);
  return ReturnFromSubprogram(reader.state, reader.flow, column);
}

bool HasSubprogramCode(const BlockWords& w) {
  for (int i = 0; i < w.mCount; ++i) {
    if (w.m[i].code == 98 || w.m[i].code == 99) return true;
  }
  return false;
}

// Executes the block of the line just parsed into reader.words. False with reader.state.error
// filled (with its line).
bool ExecuteLine(LineReader& reader, bool parsed, LinePlace here, LinePlace next) {
  ImportState& state = reader.state;
  if (parsed && ++reader.executed >= reader.checkAt) parsed = CountedOut(reader);
  if (parsed && !state.parameters.pending.empty()) ApplyPending(state.parameters);
  if (parsed && reader.words.message != kNoMessage) Note(reader);
  bool ok = parsed;
  if (ok) {
    if (reader.words.oword.present) {
      ok = RunOWord(state, reader.flow, reader.words, here, next);
      if (reader.flow.skip != kNotSkipping) {
        reader.flow.skipLine = state.line;
        reader.flow.skipColumn = reader.words.oword.column;
      }
    } else if (reader.words.mCount != 0 && HasSubprogramCode(reader.words)) {
      ok = RunSubprogramCodes(reader, here, next);
    } else {
      ok = ExecuteBlock(state, reader.words);
    }
  }
  if (!ok) {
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

// A line the reader refused may be a dialect line a CAM post writes: counted, and read as the
// block it holds. The reader's error stands when it is none.
[[gnu::cold]] bool ReadAsDialect(LineReader& reader, std::string_view line) {
  ImportState& state = reader.state;
  DialectLine dialect;
  if (!ReadDialectLine(line, state.programStarted, &dialect)) return false;
  const ImportError refused = state.error;
  if (!ParseBlock(dialect.block, &reader.words, &state.error, &state.parameters)) {
    state.error = refused;
    return false;
  }
  reader.words.tapeMarker = dialect.tapeMarker;
  NoteDialect(state, dialect.kind);
  return true;
}

// Parses (with the full reader) and executes one line.
bool ImportLine(LineReader& reader, std::string_view line, LinePlace here, LinePlace next) {
  ImportState& state = reader.state;
  ++state.line;
  if (here.offset == 0 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    line.remove_prefix(kByteOrderMark.size());
  }
  if (reader.flow.skip != kNotSkipping) {
    if (PassOverLine(state, reader.flow, line, here, next, reader.words)) return true;
    state.error.line = state.line;
    return false;
  }
  bool parsed = ParseBlock(line, &reader.words, &state.error, &state.parameters);
  if (!parsed) [[unlikely]] parsed = ReadAsDialect(reader, line);
  return ExecuteLine(reader, parsed, here, next);
}

// Imports the plain lines from p on, as long as they come: lines the reader of plain blocks
// takes, which hold no O word, message, assignment or tape marker, nor M98 or M99, and so
// neither jump nor skip. They need none of ExecuteLine's steps but the count of executed
// blocks, held here in a register. Returns where the first other line starts (`end` after the
// last line), nullptr when a line failed.
const char* ImportPlainLines(LineReader& reader, const char* p, const char* end, bool atEnd) {
  ImportState& state = reader.state;
  long long executed = reader.executed;
  long long checkAt = reader.checkAt;
  bool ok = true;
  while (p < end) {
    const char* const lineEnd = ParsePlainLine(p, &reader.words);
    // The first line is never plain when it starts with a byte order mark.
    if (lineEnd == nullptr || (lineEnd == end && !atEnd)) break;
    if (reader.words.mCount != 0 && HasSubprogramCode(reader.words)) break;
    ++state.line;
    if (++executed >= checkAt) [[unlikely]] {
      reader.executed = executed;
      ok = CountedOut(reader);
      checkAt = reader.checkAt;
    }
    if (!ok || !ExecuteBlock(state, reader.words)) [[unlikely]] {
      state.error.line = state.line;
      ok = false;
      break;
    }
    p = lineEnd + 1;
    if (state.ended) {
      state.counts.endLine = state.line;
      break;
    }
  }
  reader.executed = executed;
  return ok ? p : nullptr;
}

// Imports the whole lines of buffer[p, end), which a "\n" follows at `end` in memory (put there
// when the buffer does not end a line); `base` is the program offset of `buffer`. The common
// block finds its own line end as it is read; any other line is found with memchr and read in
// full. A jump of the control flow within the buffer goes on there. Returns where the reading
// stopped: at an unfinished line at the end, or at a jump out of the buffer (flow.jump still
// set); nullptr when a line failed. A line that ends at `end` counts as unfinished unless
// `atEnd` (the last line of the file, without a line end).
const char* ImportLines(LineReader& reader, const char* buffer, const char* p, const char* end,
                        bool atEnd, long long base) {
  ControlFlow& flow = reader.flow;
  while (!reader.state.ended) {
    if (flow.jump) {
      const long long at = flow.target.offset - base;
      if (at < 0 || at >= end - buffer || flow.target.file != reader.file) return p;
      p = buffer + at;
      reader.state.line = flow.target.line - 1;
      flow.jump = false;
    }
    if (p >= end) break;
    if (flow.skip == kNotSkipping) {
      const char* const after = ImportPlainLines(reader, p, end, atEnd);
      if (after == nullptr) return nullptr;
      if (after != p) {
        p = after;
        continue;
      }
    }
    // A line the reader of plain blocks refused, or one that ends the buffer or holds M98 or
    // M99 (a line with a byte order mark is read in full too).
    const LinePlace here{base + (p - buffer), reader.state.line + 1, reader.file};
    const char* lineEnd =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lineEnd == nullptr) {
      if (!atEnd) return p;
      lineEnd = end;
    }
    const std::string_view line(p, static_cast<size_t>(lineEnd - p));
    const LinePlace next{base + (lineEnd + 1 - buffer), here.line + 1, reader.file};
    if (!ImportLine(reader, line, here, next)) return nullptr;
    p = lineEnd + 1;
  }
  return p;
}

// `path`: the program's file, "" for a program in memory; its folder is searched first for the
// subroutine files it calls (unless the options name another).
void StartReader(LineReader& reader, const ImportOptions& options, const RecordSink& sink,
                 const char* path) {
  reader.state.options = options;
  reader.state.sink = sink;
  reader.checkAt = NextCheck(0, options.maxBlocks);
  AnswerStateParameters(reader.state);
  reader.flow.files[0] = path;
  std::string folder = options.programFolder;
  if (folder.empty() && *path != '\0') {
    const char* slash = std::strrchr(path, '/');
    folder = slash == nullptr ? "." : std::string(path, static_cast<size_t>(slash - path + 1));
  }
  reader.flow.folders = SubroutineFolders(folder, options.includeFolders);
}

bool FinishReader(LineReader& reader, ImportCounts* counts, ImportError* error) {
  ImportState& state = reader.state;
  state.counts.lines = state.line;
  if (state.nurbs.open) {
    SetError(error, state.nurbs.column, "this NURBS block (G5.2) is never closed by G5.3");
    error->line = state.nurbs.line;
    return false;
  }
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

// A line of the file being read failed.
bool FailedLine(LineReader& reader, ImportError* error) {
  if (reader.file != 0) reader.state.error.file = reader.flow.files[reader.file];
  return Failed(reader, error);
}

// Where lines come from: a file read in order (and sought when the control flow goes back), or
// a text in memory.
struct ProgramSource {
  int fd = -1;
  std::string_view text;
  std::string path;
  long long position = 0;  // of the next byte read
};

// The program (first) and the subroutine files it calls, opened as they are first read.
struct ProgramSources {
  std::vector<ProgramSource> list;
  ~ProgramSources() {
    for (const ProgramSource& s : list) {
      if (s.fd >= 0) close(s.fd);
    }
  }
};

// Reads up to n bytes at `offset`; -1 with `error` filled.
ssize_t ReadAt(ProgramSource& source, long long offset, char* to, size_t n, ImportError* error) {
  if (source.fd < 0) {
    if (offset >= static_cast<long long>(source.text.size())) return 0;
    const size_t count = std::min(n, source.text.size() - static_cast<size_t>(offset));
    std::memcpy(to, source.text.data() + offset, count);
    return static_cast<ssize_t>(count);
  }
  if (offset != source.position) {
    if (lseek(source.fd, offset, SEEK_SET) < 0) {
      SetError(error, 0, "cannot go back in %s to run a loop or a subroutine: %s", source.path.c_str(),
               std::strerror(errno));
      return -1;
    }
    source.position = offset;
  }
  while (true) {
    const ssize_t got = read(source.fd, to, n);
    if (got >= 0) {
      source.position += got;
      return got;
    }
    if (errno == EINTR) continue;
    SetError(error, 0, "cannot read %s: %s", source.path.c_str(), std::strerror(errno));
    return -1;
  }
}

// The source of the file being read, a subroutine file opened when first read from.
ProgramSource* SourceOf(LineReader& reader, ProgramSources& sources, ImportError* error) {
  const std::vector<std::string>& files = reader.flow.files;
  while (sources.list.size() <= static_cast<size_t>(reader.file)) {
    ProgramSource source;
    source.path = files[sources.list.size()];
    source.fd = open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0) {
      SetError(error, 0, "cannot open the subroutine file %s: %s", source.path.c_str(),
               std::strerror(errno));
      error->line = reader.flow.call.from.line;
      error->file = reader.flow.call.from.file == 0 ? "" : files[reader.flow.call.from.file];
      return nullptr;
    }
    sources.list.push_back(source);
  }
  return &sources.list[static_cast<size_t>(reader.file)];
}

// Reads and imports the whole program, chunk by chunk, following the jumps of its control flow
// within a file and between the program and its subroutine files.
bool ImportSource(LineReader& reader, ProgramSources& sources, ImportError* error) {
  // One byte more than a chunk, for the line end that stops the reader of plain blocks.
  std::unique_ptr<char[]> buffer(new char[kReadChunkSize + 1]);
  long long base = 0;  // offset of buffer[0] in its file
  size_t held = 0;     // bytes of an unfinished line at the start of the buffer
  ImportState& state = reader.state;
  while (!state.ended) {
    ProgramSource* source = SourceOf(reader, sources, error);
    if (source == nullptr) return false;
    const ssize_t got = ReadAt(*source, base + static_cast<long long>(held), buffer.get() + held,
                               kReadChunkSize - held, error);
    if (got < 0) {
      error->line = state.line + 1;
      return false;
    }
    const bool atEnd = got == 0;
    char* const end = buffer.get() + held + static_cast<size_t>(got);
    *end = '\n';
    const char* rest = ImportLines(reader, buffer.get(), buffer.get(), end, atEnd, base);
    if (rest == nullptr) return FailedLine(reader, error);
    if (reader.flow.jump && !state.ended) {  // to a line outside the buffer
      base = reader.flow.target.offset;
      state.line = reader.flow.target.line - 1;
      reader.file = reader.flow.target.file;
      reader.flow.jump = false;
      held = 0;
      continue;
    }
    if (state.ended) break;
    if (atEnd) {
      const LinePlace fileEnd{base + (rest - buffer.get()), state.line + 1, reader.file};
      if (!FinishFlow(state, reader.flow, fileEnd)) return Failed(reader, error);
      if (reader.flow.jump) continue;  // a subroutine is looked for from the first line
      break;
    }
    held = static_cast<size_t>(end - rest);
    if (held == kReadChunkSize) {
      SetError(error, 0, "the line is longer than %zu bytes", kReadChunkSize);
      error->line = state.line + 1;
      error->file = reader.file == 0 ? "" : reader.flow.files[reader.file];
      return false;
    }
    std::memmove(buffer.get(), rest, held);
    base += rest - buffer.get();
  }
  return true;
}

}  // namespace

bool ImportProgramText(std::string_view text, const ImportOptions& options, const RecordSink& sink,
                       ImportCounts* counts, ImportError* error) {
  auto reader = std::make_unique<LineReader>();
  StartReader(*reader, options, sink, "");
  ProgramSources sources;
  sources.list.emplace_back();
  sources.list[0].text = text;
  if (!ImportSource(*reader, sources, error)) return false;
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
  StartReader(*reader, options, sink, path);
  ProgramSources sources;
  sources.list.emplace_back();
  sources.list[0].fd = fd;
  sources.list[0].path = path;
  if (!ImportSource(*reader, sources, error)) return false;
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
