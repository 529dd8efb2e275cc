// What every code of the template language prints and which profile keys it reads, one row per
// code (or per set of codes that differ only by axis), in the reference's groups. The `codes`
// command and the reference tables of docs/templates.md are made from these rows.
#pragma once

#include <span>

namespace usipost {

struct CodeGroup {
  const char* id;     // names the group's table in docs/templates.md
  const char* title;  // heading of the group in listings
};

struct CodeReference {
  const char* group;   // id of its CodeGroup
  const char* codes;   // the codes, blank-separated; <n>, <e>, <v> stand for characters it reads
  const char* prints;  // what the code prints, and what it changes
  const char* keys;    // the profile keys it reads, comma-separated; Name<n> for a numbered key
};

std::span<const CodeGroup> CodeGroups();
std::span<const CodeReference> CodeReferences();

}  // namespace usipost
