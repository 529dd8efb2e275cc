// The profile file reader: loads the whole file once, indexes the keys of the named section in a
// case-insensitive hash table, and answers key lookups without allocating.
//
// Hand-written on purpose: the INI libraries packaged for Debian read another dialect than the
// one machine profiles are written in (they cut values at inline comments after ";" or "#" and
// join continuation lines), while a profile value is everything after the first "=" up to the
// line end, with only its blanks trimmed and one enclosing pair of quotes removed.
#include "module/profile/ini_file.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/stat.h>

namespace usipost {
namespace {

unsigned char FoldCase(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Key and section names match without regard to letter case (ASCII letters only: bytes above
// 127 are Latin-1 text and compare as they are).
bool SameName(const char* a, int aLength, const char* b, int bLength) {
  if (aLength != bLength) return false;
  for (int i = 0; i < aLength; ++i) {
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// FNV-1a over the case-folded name.
unsigned NameHash(const char* name, int length) {
  unsigned h = 2166136261u;
  for (int i = 0; i < length; ++i) {
    h ^= FoldCase(static_cast<unsigned char>(name[i]));
    h *= 16777619u;
  }
  return h;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void TrimBlanks(const char*& begin, const char*& end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
}

// A value enclosed in a matching pair of double or single quotes loses that one pair.
void RemoveEnclosingQuotes(const char*& begin, const char*& end) {
  if (end - begin >= 2 && (*begin == '"' || *begin == '\'') && end[-1] == *begin) {
    ++begin;
    --end;
  }
}

// The line [begin, end) as a "Key=value" entry of the section; false for lines that hold none.
bool ParseKeyLine(const char* begin, const char* end, ProfileEntry& entry) {
  const char* equals = static_cast<const char*>(std::memchr(begin, '=', end - begin));
  if (equals == nullptr) return false;
  const char* keyBegin = begin;
  const char* keyEnd = equals;
  TrimBlanks(keyBegin, keyEnd);
  if (keyBegin == keyEnd) return false;
  const char* valueBegin = equals + 1;
  const char* valueEnd = end;
  TrimBlanks(valueBegin, valueEnd);
  RemoveEnclosingQuotes(valueBegin, valueEnd);
  entry = {keyBegin, static_cast<int>(keyEnd - keyBegin), valueBegin,
           static_cast<int>(valueEnd - valueBegin)};
  return true;
}

// Collects the lines of the first section named `section` into index.entries, duplicates
// included. Returns false when no such section exists.
bool CollectSection(ProfileIndex& index, const char* section) {
  const char* p = index.text.data();
  const char* const end = p + index.text.size();
  if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;  // UTF-8 byte-order mark
  const int sectionLength = static_cast<int>(std::strlen(section));
  bool inSection = false;
  bool found = false;
  while (p < end) {
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (lineEnd == nullptr) lineEnd = end;
    const char* next = lineEnd < end ? lineEnd + 1 : end;
    const char* begin = p;
    const char* stop = lineEnd;
    if (stop > begin && stop[-1] == '\r') --stop;  // CR LF line end
    TrimBlanks(begin, stop);
    p = next;
    if (begin == stop || *begin == ';') continue;  // blank line or comment
    if (*begin == '[') {
      if (found) break;  // the first section of that name has ended; later ones are ignored
      const char* nameBegin = begin + 1;
      const char* nameEnd = static_cast<const char*>(std::memchr(nameBegin, ']', stop - nameBegin));
      if (nameEnd == nullptr) nameEnd = stop;
      TrimBlanks(nameBegin, nameEnd);
      inSection = SameName(nameBegin, static_cast<int>(nameEnd - nameBegin), section,
                           sectionLength);
      found = inSection;
      if (found) index.bodyOffset = static_cast<std::size_t>(next - index.text.data());
      continue;
    }
    ProfileEntry entry;
    if (inSection && ParseKeyLine(begin, stop, entry)) index.entries.push_back(entry);
  }
  return found;
}

// Builds the hash table and drops later duplicates of a key: the first one in the file wins.
void BuildSlots(ProfileIndex& index) {
  std::size_t size = 16;
  while (size < 2 * index.entries.size()) size *= 2;
  index.slots.assign(size, -1);
  const std::size_t mask = size - 1;
  int kept = 0;
  for (const ProfileEntry& entry : index.entries) {
    std::size_t slot = NameHash(entry.key, entry.keyLength) & mask;
    bool duplicate = false;
    while (index.slots[slot] >= 0) {
      const ProfileEntry& other = index.entries[index.slots[slot]];
      if (SameName(other.key, other.keyLength, entry.key, entry.keyLength)) {
        duplicate = true;
        break;
      }
      slot = (slot + 1) & mask;
    }
    if (duplicate) continue;
    index.entries[kept] = entry;
    index.slots[slot] = kept++;
  }
  index.entries.resize(kept);
}

ProfileLoad IndexLoadedText(ProfileIndex& index, const char* section) {
  index.entries.clear();
  index.slots.clear();
  if (section == nullptr || !CollectSection(index, section)) return ProfileLoad::Missing;
  BuildSlots(index);
  return ProfileLoad::Loaded;
}

// Reads the whole file into index.text; false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::vector<char>& text) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  text.clear();
  char chunk[16384];
  std::size_t got;
  try {
    // Held at its final size from the start: growing by chunks would copy a large file over and
    // over. A file whose size is unknown (a pipe) still grows as it is read.
    struct stat status;
    if (fstat(fileno(file), &status) == 0 && status.st_size > 0) {
      text.reserve(static_cast<std::size_t>(status.st_size));
    }
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
      text.insert(text.end(), chunk, chunk + got);
    }
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    throw;
  }
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace

ProfileLoad LoadProfileIndex(ProfileIndex& index, const char* path, const char* section) {
  try {
    if (path == nullptr || !ReadWholeFile(path, index.text)) {
      index.text.clear();
      index.entries.clear();
      index.slots.clear();
      return ProfileLoad::Missing;  // an unreadable file counts as a missing one
    }
    return IndexLoadedText(index, section);
  } catch (const std::bad_alloc&) {
    return ProfileLoad::OutOfMemory;
  }
}

ProfileLoad IndexProfileText(ProfileIndex& index, const char* text, int length,
                             const char* section) {
  try {
    index.text.assign(text, text + length);
    return IndexLoadedText(index, section);
  } catch (const std::bad_alloc&) {
    return ProfileLoad::OutOfMemory;
  }
}

const ProfileEntry* FindProfileEntry(const ProfileIndex* index, const char* key) {
  if (index == nullptr || index->slots.empty() || key == nullptr) return nullptr;
  const int length = static_cast<int>(std::strlen(key));
  const std::size_t mask = index->slots.size() - 1;
  for (std::size_t slot = NameHash(key, length) & mask; index->slots[slot] >= 0;
       slot = (slot + 1) & mask) {
    const ProfileEntry& entry = index->entries[index->slots[slot]];
    if (SameName(entry.key, entry.keyLength, key, length)) return &entry;
  }
  return nullptr;
}

int GetProfileText(const ProfileIndex* index, const char* key, const char* defaultText,
                   char* buffer, int size) {
  if (size <= 0) return 0;
  const ProfileEntry* entry = FindProfileEntry(index, key);
  const char* text = entry ? entry->value : (defaultText ? defaultText : "");
  const int length = entry ? entry->valueLength : static_cast<int>(std::strlen(text));
  const int delivered = length < size - 1 ? length : size - 1;
  std::memcpy(buffer, text, delivered);
  buffer[delivered] = '\0';
  return delivered;
}

int GetProfileCount(const ProfileIndex* index, const char* key, int defaultValue) {
  const ProfileEntry* entry = FindProfileEntry(index, key);
  if (entry == nullptr) return defaultValue;
  const char* p = entry->value;
  const char* const end = p + entry->valueLength;
  while (p < end && IsBlank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  long long value = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

}  // namespace usipost
