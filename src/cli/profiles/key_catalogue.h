// The profile keys as the keys and check commands see them, built from the module's two key
// tables: every key name the module reads (block-list lines included), the numbered families
// (M functions, tool step words, block-list lines), the texts of defaults, capacities and values,
// and the nearest known key to a misspelt one.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "module/module_surface.h"

namespace usipost::cli {

// Keys named by a stem and a number: Mset<n> (n = 0 to 49), ToolEchZMul<n>, HeadPcrSz<n>, ...
struct KeyFamily {
  std::string stem;                       // the name before the number
  int first = 0, last = 0;                // numbers that exist
  const ProfileKey* lines = nullptr;      // the block list whose lines these are; else nullptr
  std::vector<const ProfileKey*> rows;    // table rows by number (empty for block lines)
};

// A name the module reads.
struct KnownKey {
  const ProfileKey* row;  // its table row
  int line;               // -1 for the row's own key; the line number of a block-list line key
};

struct KeyCatalogue {
  std::vector<const ProfileKey*> rows;                 // process keys, then word and block keys
  std::unordered_map<std::string, KnownKey> byName;    // by lower-case name
  std::vector<KeyFamily> families;
  std::unordered_map<const ProfileKey*, const KeyFamily*> familyOf;  // rows in a family
};

const KeyCatalogue& Catalogue();

// The key of that name (any letter case), or nullptr.
const KnownKey* FindKnownKey(std::string_view name);

// The family whose stem the name starts with, followed by digits only; `number` receives them.
// The shortest such stem wins.
const KeyFamily* FindFamily(std::string_view name, long* number);

// What to suggest for a name the module does not read: the nearest known key (edit distance
// without regard to letter case, numbered keys keeping their number), or why a numbered key
// does not exist ("M functions are numbered 0 to 49").
std::string NearestKeyAdvice(std::string_view unknown);

// Texts for listings.
std::string KeyDisplayName(const ProfileKey& key);  // "Mset<n>" for a family row, else the name
std::string KeyDefaultText(const ProfileKey& key);
std::string KeyCapacityText(const ProfileKey& key);
std::string KeyConditionDisplay(const ProfileKey& key);  // "" when always read
std::string KeyValueText(const ExportContext& ctx, const ProfileKey& key);
std::string QuotedText(std::string_view text);           // "..." with escapes, for values

}  // namespace usipost::cli
