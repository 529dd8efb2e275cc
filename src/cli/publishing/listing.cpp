// Writing and reading the write listing that the export command keeps beside each output file.
#include "cli/publishing/listing.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "blocks/record_codes.h"
#include "cli/reporting/text_escape.h"
#include "profile/ini_file.h"
#include "profile/key_tables.h"
#include "profile/profile_readers.h"

namespace usipost::cli {
namespace {

// One code byte and three 4-byte floats: 1 + 3 * 4 = 13.
constexpr int kRecordLength = 13;

// Bytes from 0x80 up count as text, as do the controls from backspace to carriage return; a zero
// byte, common in floats, does not.
bool IsTextByte(unsigned char c) {
  return c >= 0x20 || (c >= 0x08 && c <= 0x0D);
}

bool AllText(const char* data, int length) {
  for (int i = 0; i < length; ++i) {
    if (!IsTextByte(static_cast<unsigned char>(data[i]))) return false;
  }
  return true;
}

// Stricter than AllText: tabs, line ends and bytes above 0x7E fail too, since no block end is
// there to back up the verdict.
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

}  // namespace

const char* WriteKindName(WriteKind kind) { return kind == WriteKind::Record ? "record" : "text"; }

WriteKind ClassifyWrite(const char* data, int length, std::string_view blockEnd) {
  // The length is tested first, so data[0] is not read for an empty write.
  if (length != kRecordLength || FindRecordCode(static_cast<unsigned char>(data[0])) == nullptr) {
    return WriteKind::Text;
  }
  const int endLength = static_cast<int>(blockEnd.size());
  if (endLength == 0) {
    // Without a block end only the bytes can tell: record floats rarely stay printable ASCII.
    return AllPrintableAscii(data, length) ? WriteKind::Text : WriteKind::Record;
  }
  // The length check keeps the comparison from starting before the data when the block end is
  // longer than 13 bytes.
  const bool endsWithBlockEnd =
      endLength <= length && std::memcmp(data + length - endLength, blockEnd.data(), endLength) == 0;
  // With a block end of CR LF, 11 text bytes and CR LF make a text block even if the first byte is
  // a record code. A record whose last float happens to end in 0D 0A stays a record as long as one
  // of its first 11 bytes is not text, such as 0x00.
  return endsWithBlockEnd && AllText(data, length - endLength) ? WriteKind::Text
                                                               : WriteKind::Record;
}

bool OpenListing(ListingWriter& writer, const std::string& path, std::string_view blockEnd) {
  writer.file = std::fopen(path.c_str(), "wb");
  writer.offset = 0;
  writer.blockEnd = std::string(blockEnd);
  writer.failed = writer.file == nullptr;
  if (writer.file == nullptr) return false;
  // Escaping keeps a block end of CR LF on one line of the listing. If this write fails the file
  // stays open, so CloseListing is still needed.
  if (std::fprintf(writer.file, "%s\nblock-end %s\n", kListingHeader,
                   EscapeText(blockEnd, false).c_str()) < 0) {
    writer.failed = true;
  }
  return !writer.failed;
}

void AddListingWrite(ListingWriter& writer, const char* data, int length) {
  // Empty writes get no line, which matches ReadListing refusing a length of zero.
  if (writer.file == nullptr || length <= 0) return;
  const WriteKind kind = ClassifyWrite(data, length, writer.blockEnd);
  if (std::fprintf(writer.file, "%lld %d %s\n", writer.offset, length, WriteKindName(kind)) < 0) {
    writer.failed = true;
  }
  // Moves on even when the line could not be written, so later offsets still match the output
  // file. Writes of 14 and 13 bytes are listed at 0 and 14, and the next one starts at 27.
  writer.offset += length;
}

bool CloseListing(ListingWriter& writer) {
  if (writer.file == nullptr) return false;
  // Closing flushes what stdio still buffers, so a full disk may show up only here.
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
  // A profile that did not load leaves the index null, and the read below still runs with the
  // key's own text as its default. The source only borrows the index, which must outlive that
  // read.
  const ProfileSource source{profilePath, sectionName,
                             load == ProfileLoad::Loaded ? index.get() : nullptr};
  char text[kFormatFieldSize] = {};
  ReadProfileString(source, key->name, key->text, text, key->capacity + 1);
  return text;
}

bool ReadListing(const std::string& path, Listing& listing, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  // Clears earlier entries and restores the CR LF default, which stands when the listing has no
  // block-end line. After a failure further down, the entries read so far remain.
  listing = Listing{};
  std::string line;
  int lineNumber = 0;
  bool headerSeen = false;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Accepts a listing saved with CR LF line ends, as getline strips only the LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Skipped lines are already counted, so error messages give the line number an editor shows.
    if (line.empty() || line[0] == '#') continue;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (!headerSeen) {
      if (line != kListingHeader) {
        error = where + "not a write listing (it must start with \"" + kListingHeader + "\")";
        return false;
      }
      headerSeen = true;
      continue;
    }
    if (line.rfind("block-end", 0) == 0) {
      // The keyword's 9 characters and one space make 10; a bare "block-end" means an empty block
      // end. If the line occurs more than once, the last one wins.
      std::string text = line.size() > 10 ? line.substr(10) : std::string();
      std::vector<char> decoded(text.begin(), text.end());
      decoded.push_back('\0');
      DecodeEscapes(decoded.data());
      listing.blockEnd = decoded.data();
      continue;
    }
    std::istringstream fields(line);
    ListingEntry entry{};
    std::string kind;
    // "14 13 record" gives offset 14, length 13 and kind "record"; further fields on the line are
    // ignored. Whether entries follow on without gaps is not checked here.
    if (!(fields >> entry.offset >> entry.length >> kind) || entry.offset < 0 || entry.length <= 0) {
      error = where + "expected \"OFFSET LENGTH KIND\"";
      return false;
    }
    if (kind == "text") {
      entry.kind = WriteKind::Text;
    } else if (kind == "record") {
      entry.kind = WriteKind::Record;
    } else {
      error = where + "unknown kind \"" + kind + "\" (text or record)";
      return false;
    }
    listing.entries.push_back(entry);
  }
  // Reached without a header when there were only blank or comment lines, or none.
  if (!headerSeen) {
    error = "not a write listing (empty)";
    return false;
  }
  return true;
}

}  // namespace usipost::cli
