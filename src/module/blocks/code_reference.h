// The codes of the template language, one row per code (or per set of codes that differ only by
// axis) in the reference's groups: what each prints, which profile keys it reads and the handler
// that runs it. The interpreter's dispatch, the `codes` command and the reference tables of
// docs/templates.md are all made from these rows.
#pragma once

#include <span>

#include "module/blocks/block_cursor.h"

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
  // The handler of each letter the codes begin with, in the order the letters first appear
  // ("x y z": x's, y's, z's); none for the interpreter's own codes (n, @).
  CodeHandler runs[3] = {};
};

std::span<const CodeGroup> CodeGroups();
std::span<const CodeReference> CodeReferences();

// The handler the rows give the code letter `letter`, or nullptr where none does (an ordinary
// character, or a code of the interpreter's own).
CodeHandler WordCodeHandler(char letter);

}  // namespace usipost
