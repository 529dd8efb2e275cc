// Profile keys set for one export only (`usipost export --set KEY=VALUE`): each key checked
// against the keys the module reads, and the profile copied with the new values at the head of
// its section, where they win over the profile's own lines (the first line of a key counts).
#pragma once

#include <string>
#include <vector>

namespace usipost::cli {

struct ProfileOverride {
  std::string key;    // as the user wrote it (keys match without regard to case)
  std::string value;  // one line of text, written after "="
};

// Reads "KEY=VALUE". Returns "" with `out` filled, or why it cannot be taken: no "=", a key the
// module does not read (with the nearest one), a value of more than one line.
std::string ParseProfileOverride(const std::string& text, ProfileOverride* out);

// Writes the profile `profile` to `copy` with `overrides` at the start of the first section
// named `section`; false with `error` when the profile or its section cannot be read or the
// copy cannot be written.
bool WriteProfileWithOverrides(const std::string& profile, const std::string& section,
                               const std::vector<ProfileOverride>& overrides,
                               const std::string& copy, std::string* error);

// "ZD=0.04, ZF=-0.01" for the summary.
std::string OverridesText(const std::vector<ProfileOverride>& overrides);

}  // namespace usipost::cli
