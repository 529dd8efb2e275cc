// Splitting a machine program into text blocks and records, exactly by its write listing or by
// the structure of its bytes.
#include "cli/views/program_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "blocks/record_codes.h"

namespace usipost::cli {
namespace {

// Turns the raw bytes of a program into items that lie end to end from offset 0, each with its
// offset, length and decoded content. ReadProgram loads the bytes, refuses a job file and tries
// the listing first, falling back to the structure when that fails. The structural split moves a
// position p forward and asks Scanner which readings fit there; where both or neither fit, it
// chooses one and leaves its doubt in the item's guess. Both splits build records and text blocks
// through RecordItem and TextItem, so text-form records are recognised alike in either.
constexpr long long kRecordLength = 13;
constexpr long long kLongestBlock = 1024;    // the module's block buffer, block end included
constexpr float kLargestPlausible = 1.0e9f;  // machine values beyond this are not coordinates
constexpr float kSmallestPlausible = 1.0e-6f;  // nonzero values below this are not either

// Backspace to carriage return (0x08 to 0x0D) and everything from 0x20 up, bytes above 0x7F
// included, pass as text; the other control bytes rule a text block out.
bool IsTextByte(unsigned char c) { return c >= 0x20 || (c >= 0x08 && c <= 0x0D); }

// Zero passes although it lies below the smallest value; NaN and infinities fail. The bounds also
// turn away much plain text: the characters 1.50 read as a little-endian float give about 6.6e-10,
// too small.
bool PlausibleValue(float v) {
  if (!std::isfinite(v)) return false;
  const float a = std::fabs(v);
  return a == 0.0f || (a >= kSmallestPlausible && a <= kLargestPlausible);
}

// Holds views only, so the program's bytes and the block end must outlive it.
struct Scanner {
  std::string_view bytes;
  std::string_view blockEnd;

  long long size() const { return static_cast<long long>(bytes.size()); }
  unsigned char at(long long i) const { return static_cast<unsigned char>(bytes[i]); }

  // A binary record can start at p: a record code and three plausible floats.
  bool RecordAt(long long p) const {
    // The length test comes first, so neither the code byte nor the three floats are read past the
    // end.
    if (p + kRecordLength > size() || FindRecordCode(at(p)) == nullptr) return false;
    ProgramItem item;
    DecodeRecordBytes(reinterpret_cast<const unsigned char*>(bytes.data() + p), item);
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
      // The block end is tested before the byte itself, so it may hold bytes that are not text. A
      // match at p is not taken: a block has at least one byte before its end.
      if (bytes.compare(i, blockEnd.size(), blockEnd) == 0 && i > p) return i + blockEnd.size();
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
};

// Reads 13 bytes at p without a bounds check; callers must have made sure that they are there.
ProgramItem RecordItem(std::string_view bytes, long long p) {
  ProgramItem item;
  item.offset = p;
  item.length = kRecordLength;
  item.kind = ItemKind::Record;
  DecodeRecordBytes(reinterpret_cast<const unsigned char*>(bytes.data() + p), item);
  return item;
}

// `end` lies after the block end, which counts in the item's length but is cut from its text. A
// block without it, as a listing may describe, keeps all its bytes.
ProgramItem TextItem(std::string_view bytes, long long p, long long end, std::string_view blockEnd) {
  ProgramItem item;
  item.offset = p;
  item.length = end - p;
  const long long endLength = static_cast<long long>(blockEnd.size());
  const bool hasEnd = item.length >= endLength &&
                      bytes.compare(end - endLength, endLength, blockEnd) == 0;
  item.text = std::string(bytes.substr(p, item.length - (hasEnd ? endLength : 0)));
  item.kind = ParseTextRecord(item.text, item) ? ItemKind::TextRecord : ItemKind::Text;
  return item;
}

// Consecutive text bytes from p when the program has no block end: shown as one item.
long long TextRunEnd(const Scanner& s, long long p) {
  // The run stops at a byte that is not text, or where a record fits whose 13 bytes are not all
  // text. The start p is exempt from the record test, so a run that begins on a text byte is never
  // empty.
  long long i = p;
  while (i < s.size() && IsTextByte(s.at(i)) && !(i > p && s.RecordAt(i) && !s.AllText(i, 13))) ++i;
  return i;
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

int Program::Guesses() const {
  int n = 0;
  for (const ProgramItem& item : items) n += item.guess.empty() ? 0 : 1;
  return n;
}

// Puts each float together from its bytes, lowest first, so host byte order and alignment do not
// matter: 00 00 C0 3F gives 0x3FC00000, which is 1.5. Needs 13 readable bytes and sets only code
// and values.
void DecodeRecordBytes(const unsigned char* bytes, ProgramItem& item) {
  item.code = bytes[0];
  for (int i = 0; i < 3; ++i) {
    std::uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(bytes[1 + 4 * i + b]) << (8 * b);
    std::memcpy(&item.values[i], &bits, sizeof bits);
  }
}

// Works backwards from the end, so whatever stands before the code can be kept as the prefix. The
// item is written only after every check has passed; `text` may be a view of item.text, which
// therefore must not change here.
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
  // At most three digits, which also keeps the conversion below within range.
  if (!isDigits(words[0]) || words[0].size() > 3) return false;
  const unsigned code = static_cast<unsigned>(std::atoi(std::string(words[0]).c_str()));
  if (FindRecordCode(code) == nullptr) return false;
  float values[3];
  for (int k = 0; k < 3; ++k) {
    std::string_view w = words[1 + k];
    if (!w.empty() && w[0] == '-') w.remove_prefix(1);
    const std::size_t point = w.find('.');
    // Exactly six decimals and at least one digit before the point are required: -2.250000 passes,
    // while 1.5 and .500000 do not, so an ordinary block of numbers is seldom taken for a record.
    if (point == std::string_view::npos || !isDigits(w.substr(0, point)) ||
        w.size() - point - 1 != 6 || !isDigits(w.substr(point + 1))) {
      return false;
    }
    values[k] = std::strtof(std::string(words[1 + k]).c_str(), nullptr);
  }
  // i now stands at the start of the code word: in "N10 20 1.500000 -2.250000 0.100000" it is 4,
  // which leaves "N10" once the space is trimmed.
  std::string_view prefix = text.substr(0, i);
  while (!prefix.empty() && prefix.back() == ' ') prefix.remove_suffix(1);
  item.code = code;
  std::copy(std::begin(values), std::end(values), item.values);
  item.prefix = std::string(prefix);
  return true;
}

// Never fails: bytes that fit no reading become Unknown items. Each branch moves p forward by the
// length of the item it adds, so the items cover the program without gaps and the loop ends.
Program SplitByStructure(std::string_view bytes, std::string_view blockEnd) {
  Program program;
  program.blockEnd = std::string(blockEnd);
  const Scanner s{bytes, blockEnd};
  long long p = 0;
  while (p < s.size()) {
    const bool record = s.RecordAt(p);
    const long long textEnd = s.TextEndAt(p);
    if (record && textEnd > 0) {
      // Both readings fit here; let what follows decide. Text wins when it goes on: a text block
      // of 13 bytes or more makes the record reading all text bytes, which real records almost
      // never are. Only a shorter block leaves a real doubt.
      const bool recordGoesOn = s.ItemStartsAt(p + kRecordLength);
      const bool textGoesOn = s.ItemStartsAt(textEnd);
      const bool asText = textGoesOn || !recordGoesOn;
      ProgramItem item = asText ? TextItem(bytes, p, textEnd, blockEnd) : RecordItem(bytes, p);
      // Not null here, since RecordAt has already found this code.
      const RecordCode* code = FindRecordCode(s.at(p));
      // From 13 bytes up the text reading is taken as certain; a block of, say, 8 bytes that could
      // also be a record with a fitting successor is marked.
      if (asText && recordGoesOn && textEnd - p < kRecordLength) {
        item.guess = std::string("read as text; could be a record ") + std::to_string(code->code) +
                     " (" + code->name + ")";
      } else if (asText && !textGoesOn) {
        item.guess = "read as text; what follows is neither a record nor a text block";
      } else if (!asText) {
        item.guess = "read as a record; could be a text block";
      }
      program.items.push_back(item);
      p += item.length;
    } else if (record) {
      ProgramItem item = RecordItem(bytes, p);
      // No block end was found within reach, so the record reading stands, but text cut short
      // could look the same.
      if (s.AllText(p, kRecordLength)) item.guess = "read as a record; its bytes are all text";
      program.items.push_back(item);
      p += kRecordLength;
    } else if (textEnd > 0) {
      program.items.push_back(TextItem(bytes, p, textEnd, blockEnd));
      p = textEnd;
    } else if (blockEnd.empty() && IsTextByte(s.at(p))) {
      const long long end = TextRunEnd(s, p);
      ProgramItem item = TextItem(bytes, p, end, blockEnd);
      item.guess = "no end-of-block text: consecutive blocks shown as one";
      program.items.push_back(item);
      p = end;
    } else {
      // Neither reading fits: gather bytes up to the next place where one does.
      long long q = p + 1;
      while (q < s.size() && !s.RecordAt(q) && s.TextEndAt(q) < 0) ++q;
      ProgramItem item;
      item.offset = p;
      // At least one byte, as q starts after p.
      item.length = q - p;
      item.kind = ItemKind::Unknown;
      item.text = std::string(bytes.substr(p, q - p));
      item.guess = q < s.size() ? "bytes that are neither a record nor a text block"
                                : "the program ends inside a record or a block";
      program.items.push_back(item);
      p = q;
    }
  }
  return program;
}

// The entries must tile the file: the first at 0, each next one where the last ended, the last
// ending at the file's size. On failure `program` keeps the items split so far, so callers must
// not use it.
bool SplitByListing(std::string_view bytes, const Listing& listing, Program& program,
                    std::string& error) {
  program = Program{};
  program.fromListing = true;
  program.blockEnd = listing.blockEnd;
  long long expected = 0;
  const long long size = static_cast<long long>(bytes.size());
  for (const ListingEntry& entry : listing.entries) {
    const std::string where = "write at offset " + std::to_string(entry.offset) + ": ";
    if (entry.offset != expected) {
      error = where + "expected offset " + std::to_string(expected);
      return false;
    }
    // Checked before an item is built, because the builders read the bytes unchecked.
    if (entry.offset + entry.length > size) {
      error = where + "runs past the end of the file (" + std::to_string(size) + " bytes)";
      return false;
    }
    if (entry.kind == WriteKind::Record) {
      // RecordItem reads 13 bytes whatever the entry says, so another length would put the item
      // out of step with the listing.
      if (entry.length != kRecordLength) {
        error = where + "a record must be 13 bytes";
        return false;
      }
      program.items.push_back(RecordItem(bytes, entry.offset));
    } else {
      program.items.push_back(TextItem(bytes, entry.offset, entry.offset + entry.length,
                                       listing.blockEnd));
    }
    expected = entry.offset + entry.length;
  }
  // Entries running past the end were refused above, so this catches a listing that stops short.
  if (expected != size) {
    error = "the listing covers " + std::to_string(expected) + " of the file's " +
            std::to_string(size) + " bytes";
    return false;
  }
  return true;
}

// A job file starts with an object whose first member is named; a machine program does not.
bool LooksLikeJobFile(std::string_view bytes) {
  std::size_t p = bytes.find_first_not_of(" \t\r\n");
  // A brace alone is not enough: {"a" is taken for a job file, while {} or a brace before other
  // text is not.
  if (p == std::string_view::npos || bytes[p] != '{') return false;
  p = bytes.find_first_not_of(" \t\r\n", p + 1);
  return p != std::string_view::npos && bytes[p] == '"';
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  if (path == "-") {
    std::ostringstream content;
    content << std::cin.rdbuf();
    bytes = content.str();
    if (std::cin.bad()) error = "cannot read standard input";
    return !std::cin.bad();
  }
  // Binary mode keeps line ends untranslated, so offsets match those in the listing.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  bytes = content.str();
  return true;
}

// A listing that cannot be used is no failure: the result is then a structural split with a note.
// Only unreadable input or a job file returns false.
bool ReadProgram(const std::string& path, const std::string& listingPath,
                 std::string_view blockEnd, Program& program, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  // Must come before the split, which would accept JSON as text blocks or unknown bytes.
  if (LooksLikeJobFile(bytes)) {
    error = (path == "-" ? std::string("standard input") : path) +
            " is a job file (JSON), not a machine program; export it first with usipost export";
    return false;
  }
  if (!listingPath.empty()) {
    Listing listing;
    std::string why;
    if (ReadListing(listingPath, listing, why) && SplitByListing(bytes, listing, program, why)) {
      return true;
    }
    // Replaces the whole program, dropping items left by the failed listing and clearing
    // fromListing; the note is set afterwards or it would be lost too.
    program = SplitByStructure(bytes, blockEnd);
    program.note = "the listing " + listingPath + " does not fit (" + why +
                   "): split by structure instead";
    return true;
  }
  program = SplitByStructure(bytes, blockEnd);
  return true;
}

}  // namespace usipost::cli
