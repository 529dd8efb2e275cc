// The machine profile file: one INI file read once per export, its named section indexed by key
// name, and the two lookups every profile reader stands on (a key's text and a count key's
// leading decimal integer).
#pragma once

#include <cstddef>
#include <vector>

namespace usipost {

// One key of the indexed section. Both texts point into ProfileIndex::text.
struct ProfileEntry {
  const char* key;    // key name as written, blanks trimmed
  int keyLength;      // characters of the name
  const char* value;  // value after the first "=", blanks trimmed, one enclosing quote pair removed
  int valueLength;    // characters of the value
};

// The named section of a profile as it was when the export began.
struct ProfileIndex {
  std::vector<char> text;             // the file's bytes; entries point into it
  std::vector<ProfileEntry> entries;  // the section's keys in file order (first of duplicates)
  std::vector<int> slots;             // open-addressing table of entry numbers (-1 = free)
  std::size_t bodyOffset = 0;         // where in `text` the line after the section's header starts
};

enum class ProfileLoad {
  Loaded,       // the section was found and indexed
  Missing,      // no readable file or no such section: every key is absent
  OutOfMemory,  // the file could not be held in memory
};

// Reads the file at `path` and indexes the first section named `section` (case-insensitive).
ProfileLoad LoadProfileIndex(ProfileIndex& index, const char* path, const char* section);

// Indexes profile text already in memory (the loader's second half; tests use it directly).
ProfileLoad IndexProfileText(ProfileIndex& index, const char* text, int length,
                             const char* section);

// The key's entry, or nullptr when the index is null or the key absent. No allocation.
const ProfileEntry* FindProfileEntry(const ProfileIndex* index, const char* key);

// The key's text, or `defaultText` when the key is absent, cut to size - 1 characters and
// terminated. Returns the characters delivered.
int GetProfileText(const ProfileIndex* index, const char* key, const char* defaultText,
                   char* buffer, int size);

// The decimal integer that starts the key's value (sign allowed, clamped to 32 bits), 0 when the
// value does not start with one, `defaultValue` when the key is absent.
int GetProfileCount(const ProfileIndex* index, const char* key, int defaultValue);

}  // namespace usipost
