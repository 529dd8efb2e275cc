// Splitting a machine program into text blocks and records, exactly by its write listing or by
// the structure of its bytes, through a window over the file.
#include "cli/programs/program_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "module/module_surface.h"
#include "cli/files/input_file.h"
#include "cli/programs/listing.h"

namespace usipost::cli {
namespace {

constexpr long long kRecordLength = 13;
constexpr long long kLongestBlock = 1024;    // the module's block buffer, block end included
constexpr float kLargestPlausible = 1.0e9f;  // machine values beyond this are not coordinates
constexpr float kSmallestPlausible = 1.0e-6f;  // nonzero values below this are not either
// Deciding one item looks at most at a text block and the item after it.
constexpr long long kLookahead = 2 * (kLongestBlock + kRecordLength);
// Bytes read at a time, and the longest run shown as one item (text without block ends, bytes
// that are neither): longer runs go on in the next item.
constexpr long long kWindowBytes = 4 << 20;
constexpr long long kLongestRun = 1 << 20;

bool IsTextByte(unsigned char c) { return c >= 0x20 || (c >= 0x08 && c <= 0x0D); }

bool PlausibleValue(float v) {
  if (!std::isfinite(v)) return false;
  const float a = std::fabs(v);
  return a == 0.0f || (a >= kSmallestPlausible && a <= kLargestPlausible);
}

// A part of the file in memory: bytes [start, start + bytes.size()).
struct FileWindow {
  std::FILE* file = nullptr;
  long long size = 0;   // of the whole file
  long long start = 0;  // file offset of bytes[0]
  std::string bytes;
  bool failed = false;  // a read failed
};

// Makes the window hold [from, to) (to within the file), reading ahead by a window's worth.
void Hold(FileWindow& w, long long from, long long to) {
  const long long end = w.start + static_cast<long long>(w.bytes.size());
  if (from >= w.start && to <= end) return;
  if (from >= w.start && from <= end) {
    w.bytes.erase(0, static_cast<std::size_t>(from - w.start));
  } else {
    w.bytes.clear();
    if (fseeko(w.file, from, SEEK_SET) != 0) w.failed = true;
  }
  w.start = from;
  const long long want = std::min(w.size - from, std::max(to - from, kWindowBytes));
  const std::size_t have = w.bytes.size();
  if (static_cast<long long>(have) >= want) return;
  w.bytes.resize(static_cast<std::size_t>(want));
  const std::size_t got = std::fread(w.bytes.data() + have, 1, want - have, w.file);
  if (static_cast<long long>(got) != want - static_cast<long long>(have)) w.failed = true;
  w.bytes.resize(have + got);
}

struct Scanner {
  const FileWindow& w;
  std::string_view blockEnd;

  long long size() const { return w.size; }
  // Only positions the window holds are asked for; a short read leaves zeros past its end.
  unsigned char at(long long i) const {
    const long long k = i - w.start;
    return k >= 0 && k < static_cast<long long>(w.bytes.size()) ? static_cast<unsigned char>(w.bytes[k]) : 0;
  }
  const unsigned char* ptr(long long i) const {
    return reinterpret_cast<const unsigned char*>(w.bytes.data() + (i - w.start));
  }
  bool Matches(long long i, std::string_view text) const {
    if (i + static_cast<long long>(text.size()) > w.start + static_cast<long long>(w.bytes.size())) return false;
    return std::memcmp(ptr(i), text.data(), text.size()) == 0;
  }

  // A binary record can start at p: a record code and three plausible floats.
  bool RecordAt(long long p) const {
    if (p + kRecordLength > size() || FindRecordCode(at(p)) == nullptr) return false;
    ProgramItem item;
    DecodeRecordBytes(ptr(p), item);
    for (float v : item.values) {
      if (!PlausibleValue(v)) return false;
    }
    return true;
  }

  // The end (after the block end) of a text block starting at p, or -1: text bytes up to the
  // first block end, within the module's block buffer.
  long long TextEndAt(long long p) const {
    if (blockEnd.empty()) return -1;
    const long long limit = std::min(size(), p + kLongestBlock);
    for (long long i = p; i < limit; ++i) {
      if (i > p && Matches(i, blockEnd)) return i + blockEnd.size();
      if (!IsTextByte(at(i))) return -1;
    }
    return -1;
  }

  // Some item starts at p (or the program ends there).
  bool ItemStartsAt(long long p) const { return p == size() || RecordAt(p) || TextEndAt(p) > 0; }

  bool AllText(long long p, long long n) const {
    for (long long i = p; i < p + n && i < size(); ++i) {
      if (!IsTextByte(at(i))) return false;
    }
    return true;
  }

  std::string Bytes(long long p, long long n) const {
    return std::string(reinterpret_cast<const char*>(ptr(p)), static_cast<std::size_t>(n));
  }
};

void RecordItem(const Scanner& s, long long p, ProgramItem& item) {
  item = ProgramItem{};
  item.offset = p;
  item.length = kRecordLength;
  item.kind = ItemKind::Record;
  DecodeRecordBytes(s.ptr(p), item);
}

void TextItem(const Scanner& s, long long p, long long end, ProgramItem& item) {
  item = ProgramItem{};
  item.offset = p;
  item.length = end - p;
  const long long endLength = static_cast<long long>(s.blockEnd.size());
  const bool hasEnd = endLength > 0 && item.length >= endLength && s.Matches(end - endLength, s.blockEnd);
  item.text = s.Bytes(p, item.length - (hasEnd ? endLength : 0));
  item.kind = ParseTextRecord(item.text, item) ? ItemKind::TextRecord : ItemKind::Text;
}

// Consecutive text bytes from p when the program has no block end: shown as one item.
long long TextRunEnd(const Scanner& s, long long p) {
  const long long limit = std::min(s.size(), p + kLongestRun);
  long long i = p;
  while (i < limit && IsTextByte(s.at(i)) && !(i > p && s.RecordAt(i) && !s.AllText(i, 13))) ++i;
  return i;
}

// The next item by structure at p, which the window holds with its lookahead.
void NextByStructure(const Scanner& s, long long p, ProgramItem& item) {
  const bool record = s.RecordAt(p);
  const long long textEnd = s.TextEndAt(p);
  if (record && textEnd > 0) {
    // Both readings fit here; let what follows decide. Text wins when it goes on: a text block
    // of 13 bytes or more makes the record reading all text bytes, which real records almost
    // never are. Only a shorter block leaves a real doubt.
    const bool recordGoesOn = s.ItemStartsAt(p + kRecordLength);
    const bool textGoesOn = s.ItemStartsAt(textEnd);
    const bool asText = textGoesOn || !recordGoesOn;
    if (asText) {
      TextItem(s, p, textEnd, item);
    } else {
      RecordItem(s, p, item);
    }
    const RecordCode* code = FindRecordCode(s.at(p));
    if (asText && recordGoesOn && textEnd - p < kRecordLength) {
      item.guess = std::string("read as text; could be a record ") + std::to_string(code->code) +
                   " (" + code->name + ")";
    } else if (asText && !textGoesOn) {
      item.guess = "read as text; what follows is neither a record nor a text block";
    } else if (!asText) {
      item.guess = "read as a record; could be a text block";
    }
  } else if (record) {
    RecordItem(s, p, item);
    if (s.AllText(p, kRecordLength)) item.guess = "read as a record; its bytes are all text";
  } else if (textEnd > 0) {
    TextItem(s, p, textEnd, item);
  } else if (s.blockEnd.empty() && IsTextByte(s.at(p))) {
    TextItem(s, p, TextRunEnd(s, p), item);
    item.guess = "no end-of-block text: consecutive blocks shown as one";
  } else {
    // Neither reading fits: gather bytes up to the next place where one does.
    const long long limit = std::min(s.size(), p + kLongestRun);
    long long q = p + 1;
    while (q < limit && !s.RecordAt(q) && s.TextEndAt(q) < 0) ++q;
    item = ProgramItem{};
    item.offset = p;
    item.length = q - p;
    item.kind = ItemKind::Unknown;
    item.text = s.Bytes(p, q - p);
    item.guess = q < s.size() ? "bytes that are neither a record nor a text block"
                              : "the program ends inside a record or a block";
  }
}

void Visit(const ProgramItem& item, ProgramSplit& split, const ItemVisitor& visit) {
  ++split.items;
  if (!item.guess.empty()) ++split.guesses;
  visit(item, split);
}

void SplitByStructure(FileWindow& w, ProgramSplit& split, const ItemVisitor& visit) {
  const Scanner s{w, split.blockEnd};
  ProgramItem item;
  long long p = 0;
  while (p < w.size && !w.failed) {
    Hold(w, p, std::min(w.size, p + kLongestRun + kLookahead));
    NextByStructure(s, p, item);
    Visit(item, split, visit);
    p += item.length;
  }
}

// Checks that the listing describes these bytes: writes without gaps from 0 to the end of the
// file, records of 13 bytes. "" when it does, else why not.
std::string ListingMismatch(const std::string& listingPath, long long fileBytes) {
  ListingReader reader;
  std::string error;
  if (!OpenListingReader(reader, listingPath, error)) return error;
  ListingEntry entry;
  long long expected = 0;
  int status;
  while ((status = NextListingEntry(reader, entry, error)) > 0) {
    const auto where = [&] { return "write at offset " + std::to_string(entry.offset) + ": "; };
    if (entry.offset != expected) {
      error = where() + "expected offset " + std::to_string(expected);
      break;
    }
    if (entry.offset + entry.length > fileBytes) {
      error = where() + "runs past the end of the file (" + std::to_string(fileBytes) + " bytes)";
      break;
    }
    if (entry.kind == WriteKind::Record && entry.length != kRecordLength) {
      error = where() + "a record must be 13 bytes";
      break;
    }
    expected = entry.offset + entry.length;
  }
  CloseListingReader(reader);
  if (status < 0 || !error.empty()) return error;
  if (expected != fileBytes) {
    return "the listing covers " + std::to_string(expected) + " of the file's " +
           std::to_string(fileBytes) + " bytes";
  }
  return "";
}

void SplitByListing(FileWindow& w, const std::string& listingPath, ProgramSplit& split,
                    const ItemVisitor& visit) {
  ListingReader reader;
  std::string error;
  if (!OpenListingReader(reader, listingPath, error)) return;  // checked before
  split.blockEnd = reader.blockEnd;
  split.notes = reader.notes;
  const Scanner s{w, split.blockEnd};
  ListingEntry entry;
  ProgramItem item;
  while (!w.failed && NextListingEntry(reader, entry, error) > 0) {
    Hold(w, entry.offset, entry.offset + entry.length);
    if (entry.kind == WriteKind::Record) {
      RecordItem(s, entry.offset, item);
    } else {
      TextItem(s, entry.offset, entry.offset + entry.length, item);
    }
    item.passStart = entry.passStart;
    item.hasCentre = entry.hasCentre;
    item.clockwise = entry.clockwise;
    std::copy(std::begin(entry.centre), std::end(entry.centre), item.centre);
    Visit(item, split, visit);
  }
  CloseListingReader(reader);
}

}  // namespace

const char* ItemKindName(ItemKind kind) {
  switch (kind) {
    case ItemKind::Text: return "text";
    case ItemKind::Record: return "record";
    case ItemKind::TextRecord: return "text-record";
    case ItemKind::Unknown: return "unknown";
  }
  return "?";
}

void DecodeRecordBytes(const unsigned char* bytes, ProgramItem& item) {
  item.code = bytes[0];
  for (int i = 0; i < 3; ++i) {
    std::uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(bytes[1 + 4 * i + b]) << (8 * b);
    std::memcpy(&item.values[i], &bits, sizeof bits);
  }
}

bool ParseTextRecord(std::string_view text, ProgramItem& item) {
  // The last four words: a record code and three numbers as "%f" prints them.
  std::vector<std::string_view> words;
  std::size_t i = text.size();
  while (words.size() < 4) {
    while (i > 0 && text[i - 1] == ' ') --i;
    if (i == 0) return false;
    const std::size_t end = i;
    while (i > 0 && text[i - 1] != ' ') --i;
    words.insert(words.begin(), text.substr(i, end - i));
  }
  auto isDigits = [](std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  if (!isDigits(words[0]) || words[0].size() > 3) return false;
  const unsigned code = static_cast<unsigned>(std::atoi(std::string(words[0]).c_str()));
  if (FindRecordCode(code) == nullptr) return false;
  float values[3];
  for (int k = 0; k < 3; ++k) {
    std::string_view w = words[1 + k];
    if (!w.empty() && w[0] == '-') w.remove_prefix(1);
    const std::size_t point = w.find('.');
    if (point == std::string_view::npos || !isDigits(w.substr(0, point)) ||
        w.size() - point - 1 != 6 || !isDigits(w.substr(point + 1))) {
      return false;
    }
    values[k] = std::strtof(std::string(words[1 + k]).c_str(), nullptr);
  }
  std::string_view prefix = text.substr(0, i);
  while (!prefix.empty() && prefix.back() == ' ') prefix.remove_suffix(1);
  item.code = code;
  std::copy(std::begin(values), std::end(values), item.values);
  item.prefix = std::string(prefix);
  return true;
}

// Standard input kept in an unnamed temporary file, since the window moves back and forth and a
// view may read the program twice: spooled once, each reading gets its own handle on the copy.
std::FILE* SpooledStandardInput() {
  static std::FILE* spool = [] {
    std::FILE* f = std::tmpfile();
    if (f == nullptr) return f;
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) {
      if (std::fwrite(chunk, 1, n, f) != n) break;
    }
    if (std::ferror(stdin) || std::ferror(f) || std::fflush(f) != 0) {
      std::fclose(f);
      return static_cast<std::FILE*>(nullptr);
    }
    return f;
  }();
  if (spool == nullptr) return nullptr;
  const int fd = ::dup(fileno(spool));
  std::FILE* reading = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (reading == nullptr && fd >= 0) ::close(fd);
  return reading;
}

// A job file starts with an object whose first member is named; a machine program does not.
bool LooksLikeJobFile(std::string_view bytes) {
  std::size_t p = bytes.find_first_not_of(" \t\r\n");
  if (p == std::string_view::npos || bytes[p] != '{') return false;
  p = bytes.find_first_not_of(" \t\r\n", p + 1);
  return p != std::string_view::npos && bytes[p] == '"';
}

bool ScanProgram(const std::string& path, const std::string& listingPath,
                 std::string_view blockEnd, ProgramSplit& split, const ItemVisitor& visit,
                 std::string& error) {
  split = ProgramSplit{};
  split.blockEnd = std::string(blockEnd);
  if (std::string refusal = NotARegularFile(path, "the program"); !refusal.empty()) {
    error = refusal;
    return false;
  }
  FileWindow w;
  w.file = path == "-" ? SpooledStandardInput() : std::fopen(path.c_str(), "rb");
  if (w.file == nullptr || fseeko(w.file, 0, SEEK_END) != 0 || (w.size = ftello(w.file)) < 0 ||
      fseeko(w.file, 0, SEEK_SET) != 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    if (w.file != nullptr) std::fclose(w.file);
    return false;
  }
  split.fileBytes = w.size;
  Hold(w, 0, std::min<long long>(w.size, 256));
  if (LooksLikeJobFile(w.bytes)) {
    error = (path == "-" ? std::string("standard input") : path) +
            " is a job file (JSON), not a machine program; export it first with usipost export";
    std::fclose(w.file);
    return false;
  }
  if (!listingPath.empty()) {
    const std::string why = ListingMismatch(listingPath, w.size);
    if (why.empty()) {
      split.fromListing = true;
      SplitByListing(w, listingPath, split, visit);
    } else {
      split.note = "the listing " + listingPath + " does not fit (" + why +
                   "): split by structure instead";
    }
  }
  if (!split.fromListing) SplitByStructure(w, split, visit);
  const bool failed = w.failed || std::ferror(w.file);
  std::fclose(w.file);
  if (failed) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

}  // namespace usipost::cli
