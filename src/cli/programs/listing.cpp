// Writing and reading the write listing that the export command keeps beside each output file.
#include "cli/programs/listing.h"

#include <unistd.h>


#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "module/module_surface.h"
#include "cli/files/replaced_file.h"
#include "cli/programs/program_reader.h"
#include "cli/text/text_escape.h"

namespace usipost::cli {
namespace {

// Keeps a text index of the writes that make up an output file and reads it back. For writing, a
// block is classified by its bytes, tested for being a move and noted on one line, whose offset is
// the sum of the lengths before it; writes must therefore be added in order and without gaps. For
// reading, lines are cut from a buffer inside the reader, the header decides whether notes are
// parsed, and entries come out one at a time.
constexpr int kRecordLength = 13;

// Accepts backspace to carriage return among the control bytes, and also the bytes from 0x80 up,
// so 8-bit characters in a block still count as text.
bool IsTextByte(unsigned char c) {
  return c >= 0x20 || (c >= 0x08 && c <= 0x0D);
}

bool AllText(const char* data, int length) {
  for (int i = 0; i < length; ++i) {
    if (!IsTextByte(static_cast<unsigned char>(data[i]))) return false;
  }
  return true;
}

// One above the largest byte, so the code taken from a binary record's first byte can never equal
// it.
constexpr unsigned kNoMove = 256;

// The record code of a write that is a move (rapid, feed or arc), in binary or in text form;
// kNoMove for any other write.
unsigned MoveCodeOfWrite(const char* data, int length, WriteKind kind, std::string_view blockEnd) {
  unsigned code = kNoMove;
  if (kind == WriteKind::Record) {
    code = static_cast<unsigned char>(data[0]);
  } else {
    std::string_view text(data, static_cast<std::size_t>(length));
    // ParseTextRecord wants exactly six decimals in the last word, so a block end left on it would
    // make the parse fail.
    if (!blockEnd.empty() && text.size() >= blockEnd.size() &&
        text.substr(text.size() - blockEnd.size()) == blockEnd) {
      text.remove_suffix(blockEnd.size());
    }
    ProgramItem item;
    if (ParseTextRecord(text, item)) code = item.code;
  }
  const RecordCode* row = code != kNoMove ? FindRecordCode(code) : nullptr;
  const bool move = row != nullptr && (row->role == RecordRole::Rapid ||
                                       row->role == RecordRole::Feed || row->role == RecordRole::Arc);
  return move ? code : kNoMove;
}

// Stricter than AllText: tabs, line ends and bytes above 0x7E fail too.
bool AllPrintableAscii(const char* data, int length) {
  for (int i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

const ProfileKey* WordKey(const char* name) {
  for (const ProfileKey& key : WordKeys()) {
    if (std::strcmp(key.name, name) == 0) return &key;
  }
  return nullptr;
}

// The least room made free for each read. A line longer than this makes the buffer grow instead of
// being cut.
constexpr std::size_t kListingChunk = 256 * 1024;

// One line without its line end, valid until the next read; false at the end of the file.
bool ReadLine(ListingReader& reader, std::string_view& line) {
  std::vector<char>& b = reader.buffer;
  // The repeated line is rebuilt from its saved position; the buffer has not moved since, as only
  // a fresh read moves it.
  if (reader.again) {
    reader.again = false;
    ++reader.lineNumber;
    line = std::string_view(b.data() + reader.lineStart, reader.lineLength);
    return true;
  }
  const char* found = nullptr;
  for (;;) {
    if (reader.end > reader.next) {
      found = static_cast<const char*>(std::memchr(b.data() + reader.next, '\n', reader.end - reader.next));
    }
    if (found != nullptr || reader.file == nullptr) break;
    // Keep the unfinished line, and read more behind it.
    if (reader.end > reader.next) std::memmove(b.data(), b.data() + reader.next, reader.end - reader.next);
    reader.end -= reader.next;
    reader.next = 0;
    // Resizing may move the buffer, which ends the life of earlier views. The search pointer is
    // still null here and is set anew from the new address.
    if (b.size() - reader.end < kListingChunk) b.resize(reader.end + kListingChunk);
    const std::size_t got = std::fread(b.data() + reader.end, 1, b.size() - reader.end, reader.file);
    reader.end += got;
    if (got == 0) break;
  }
  const std::size_t start = reader.next;
  const std::size_t stop = found != nullptr ? static_cast<std::size_t>(found - b.data()) : reader.end;
  // A last line without a line feed still counts, while an empty line that has one is returned as
  // an empty view rather than as the end.
  if (stop == start && found == nullptr) return false;
  reader.next = found != nullptr ? stop + 1 : stop;
  ++reader.lineNumber;
  std::size_t length = stop - start;
  // Dropping the carriage return lets listings with either kind of line end read alike.
  if (length > 0 && b[start + length - 1] == '\r') --length;
  reader.lineStart = start;
  reader.lineLength = length;
  line = std::string_view(b.data() + start, length);
  return true;
}

// The line read last is read again by the next ReadLine.
void ReadLineAgain(ListingReader& reader) {
  reader.again = true;
  // Undone by the increment in ReadLine, so messages keep the right number. Only one line can be
  // put back.
  --reader.lineNumber;
}

// A whole number of the listing, at least 0.
bool WholeNumber(std::string_view word, long long& value) {
  // The whole word must be consumed, so "12x" fails, and a number too large for the type fails by
  // its status.
  const auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), value);
  return status == std::errc() && end == word.data() + word.size() && value >= 0;
}

// A finite real number of the listing.
bool RealNumber(std::string_view word, double& value) {
  const auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), value);
  return status == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

}  // namespace

const char* WriteKindName(WriteKind kind) { return kind == WriteKind::Record ? "record" : "text"; }

WriteKind ClassifyWrite(const char* data, int length, std::string_view blockEnd) {
  // The length is tested first, so data[0] is read only when 13 bytes are there.
  if (length != kRecordLength || FindRecordCode(static_cast<unsigned char>(data[0])) == nullptr) {
    return WriteKind::Text;
  }
  const int endLength = static_cast<int>(blockEnd.size());
  if (endLength == 0) {
    // Without a block end only the bytes can tell: record floats rarely stay printable ASCII.
    return AllPrintableAscii(data, length) ? WriteKind::Text : WriteKind::Record;
  }
  // With \r\n as block end, the 13 bytes of "(TOOL 1234)" and its line end start with 40, which is
  // both "(" and an arc code. They end with the block end and the other 11 are text, so the write
  // is text.
  const bool endsWithBlockEnd =
      endLength <= length && std::memcmp(data + length - endLength, blockEnd.data(), endLength) == 0;
  return endsWithBlockEnd && AllText(data, length - endLength) ? WriteKind::Text
                                                               : WriteKind::Record;
}

bool OpenListing(ListingWriter& writer, const std::string& path, std::string_view blockEnd) {
  // A hidden name beside the output: created anew, never through a link placed there.
  const int fd = CreateExclusiveFile(path);
  writer.file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  // A descriptor that got no stream has no other owner and must be closed here.
  if (fd >= 0 && writer.file == nullptr) ::close(fd);
  writer.offset = 0;
  writer.blockEnd = std::string(blockEnd);
  writer.failed = writer.file == nullptr;
  if (writer.file == nullptr) return false;
  // The block end is escaped because a raw line feed in it would split this line. If the write
  // fails, the file stays open with failed set, and CloseListing still has to release it.
  if (std::fprintf(writer.file, "%s\nblock-end %s\n", kListingHeader,
                   EscapeText(blockEnd, false).c_str()) < 0) {
    writer.failed = true;
  }
  return !writer.failed;
}

void AddListingWrite(ListingWriter& writer, const char* data, int length, ListingNotes& notes) {
  if (writer.file == nullptr || length <= 0) return;
  const WriteKind kind = ClassifyWrite(data, length, writer.blockEnd);
  const unsigned code = MoveCodeOfWrite(data, length, kind, writer.blockEnd);
  const RecordCode* row = code != kNoMove ? FindRecordCode(code) : nullptr;
  char note[96] = "";
  int used = 0;
  // The flag waits through writes that are not moves, such as plain text blocks, and is cleared by
  // the first move so that one rewind marks one pass.
  if (row != nullptr && notes.passPending) {
    used += std::snprintf(note + used, sizeof note - used, " pass");
    notes.passPending = false;
  }
  if (row != nullptr && row->role == RecordRole::Arc && notes.centreKnown) {
    // Code 30 runs clockwise in the host's frame, 40 counter-clockwise.
    const bool clockwise = (code == 30) != notes.mirrored;
    // 17 significant digits bring a double back unchanged. Even the longest pair of values
    // together with the pass note fits the 96 bytes.
    std::snprintf(note + used, sizeof note - used, " centre %.17g %.17g %s", notes.centre[0],
                  notes.centre[1], clockwise ? "cw" : "ccw");
  }
  if (std::fprintf(writer.file, "%lld %d %s%s\n", writer.offset, length, WriteKindName(kind),
                   note) < 0) {
    writer.failed = true;
  }
  // Counts the output's bytes, not the listing's, so it advances even when the line could not be
  // written.
  writer.offset += length;
}

bool CloseListing(ListingWriter& writer) {
  if (writer.file == nullptr) return false;
  // Closing flushes what is still buffered, so a full disk may show only here.
  if (std::fclose(writer.file) != 0) writer.failed = true;
  writer.file = nullptr;
  return !writer.failed;
}

std::string ListingPathFor(const std::string& outputPath) {
  return outputPath + kListingExtension;
}

std::string ProfileBlockEnd(const char* profilePath, const char* sectionName) {
  const ProfileKey* key = WordKey("NszEnd");
  auto index = std::make_unique<ProfileIndex>();
  const ProfileLoad load = LoadProfileIndex(*index, profilePath, sectionName);
  // An index that did not load is not handed on; the source then carries a null one.
  const ProfileSource source{profilePath, sectionName,
                             load == ProfileLoad::Loaded ? index.get() : nullptr};
  char text[kFormatFieldSize] = {};
  ReadProfileString(source, key->name, key->text, text, key->capacity + 1);
  return text;
}

bool OpenListingReader(ListingReader& reader, const std::string& path, std::string& error) {
  // Replaces the whole state without closing a file, so a reader still open must be closed first.
  reader = ListingReader{};
  reader.path = path;
  reader.file = std::fopen(path.c_str(), "rb");
  if (reader.file == nullptr) {
    error = "cannot read " + path;
    return false;
  }
  // The header, then the optional block-end line (read ahead: a write line is put back).
  std::string_view line;
  while (ReadLine(reader, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line == kListingHeader || line == kListingHeaderVersion1) {
      reader.notes = line == kListingHeader;
      // A listing with nothing after its header is valid, has no entries and keeps the default
      // block end \r\n.
      if (!ReadLine(reader, line)) return true;
      // The block end must directly follow the header. Behind a blank or # line it would reach
      // NextListingEntry and be refused as a write.
      if (line.rfind("block-end", 0) == 0) {
        // The text starts after "block-end" and one space, 10 characters; a shorter line means an
        // empty block end.
        std::string_view text = line.size() > 10 ? line.substr(10) : std::string_view();
        std::vector<char> decoded(text.begin(), text.end());
        decoded.push_back('\0');
        DecodeEscapes(decoded.data());
        reader.blockEnd = decoded.data();
      } else {
        ReadLineAgain(reader);
      }
      return true;
    }
    error = "line " + std::to_string(reader.lineNumber) +
            ": not a write listing (it must start with \"" + kListingHeader + "\")";
    CloseListingReader(reader);
    return false;
  }
  error = "not a write listing (empty)";
  CloseListingReader(reader);
  return false;
}

// The words of a line, into a list kept from line to line.
void SplitWords(std::string_view line, std::vector<std::string_view>& words) {
  // The words are views into the reader's buffer and hold only until the next line is read.
  words.clear();
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end) {
    while (p < end && *p == ' ') ++p;
    const char* start = p;
    while (p < end && *p != ' ') ++p;
    if (p > start) words.emplace_back(start, static_cast<std::size_t>(p - start));
  }
}

// Checks the form of a line only; whether offsets join up and records have 13 bytes is for the
// caller to test.
int NextListingEntry(ListingReader& reader, ListingEntry& entry, std::string& error) {
  std::string_view line;
  std::vector<std::string_view>& words = reader.words;
  while (ReadLine(reader, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(reader.lineNumber) + ": " + what;
      return -1;
    };
    SplitWords(line, words);
    const std::string_view* w = words.data();
    // Clears the notes of the previous entry, which would otherwise carry over.
    entry = ListingEntry{};
    if (words.size() < 3 || !WholeNumber(w[0], entry.offset) ||
        !WholeNumber(w[1], entry.length) || entry.length <= 0) {
      return fail("expected \"OFFSET LENGTH KIND\"");
    }
    if (w[2] == "text") {
      entry.kind = WriteKind::Text;
    } else if (w[2] == "record") {
      entry.kind = WriteKind::Record;
    } else {
      return fail("unknown kind \"" + std::string(w[2]) + "\" (text or record)");
    }
    // The notes of version 2; a version 1 reader ignores them, and so do we in a version 1 file.
    const std::size_t count = words.size();
    for (std::size_t i = 3; reader.notes && i < count; ++i) {
      if (w[i] == "pass") {
        // Notes may come in either order. In "27 13 record centre 60 75 ccw" the centre is word 3
        // of 7, so words 4 to 6 are its values, and skipping 3 ends the loop.
        entry.passStart = true;
      } else if (w[i] == "centre" && i + 3 < count && RealNumber(w[i + 1], entry.centre[0]) &&
                 RealNumber(w[i + 2], entry.centre[1]) && (w[i + 3] == "cw" || w[i + 3] == "ccw")) {
        entry.hasCentre = true;
        entry.clockwise = w[i + 3] == "cw";
        i += 3;
      } else {
        // The word is a view into the line, so the difference of the pointers is its position, and
        // the message quotes everything from there.
        const std::size_t at = static_cast<std::size_t>(w[i].data() - line.data());
        return fail("unknown note \"" + std::string(line.substr(at)) + "\" (pass, centre X Y cw|ccw)");
      }
    }
    return 1;
  }
  return 0;
}

void CloseListingReader(ListingReader& reader) {
  if (reader.file != nullptr) std::fclose(reader.file);
  // A second close then does nothing.
  reader.file = nullptr;
}

}  // namespace usipost::cli
