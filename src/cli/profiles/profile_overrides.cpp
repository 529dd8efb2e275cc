// Profile keys set for one export: the check of each KEY=VALUE and the copy of the profile that
// carries them. The copy keeps every byte of the profile; the new lines stand right after the
// header of the section, so the module reads them in place of the profile's own.
#include "cli/profiles/profile_overrides.h"

#include <cstdio>

#include "cli/profiles/key_catalogue.h"
#include "module/module_surface.h"

namespace usipost::cli {

std::string ParseProfileOverride(const std::string& text, ProfileOverride* out) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) {
    return "--set takes KEY=VALUE, not \"" + text + "\"";
  }
  out->key = text.substr(0, equals);
  out->value = text.substr(equals + 1);
  if (FindKnownKey(out->key) == nullptr) {
    return "--set " + out->key + ": the module reads no such profile key (" +
           NearestKeyAdvice(out->key) + ")";
  }
  for (const char c : out->value) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return "--set " + out->key + ": the value must be one line of text without control "
             "characters";
    }
  }
  return "";
}

bool WriteProfileWithOverrides(const std::string& profile, const std::string& section,
                               const std::vector<ProfileOverride>& overrides,
                               const std::string& copy, std::string* error) {
  ProfileIndex index;
  if (LoadProfileIndex(index, profile.c_str(), section.c_str()) != ProfileLoad::Loaded) {
    *error = "cannot read the section [" + section + "] of the profile " + profile;
    return false;
  }
  const std::vector<char>& text = index.text;
  std::string lines;
  if (index.bodyOffset > 0 && text[index.bodyOffset - 1] != '\n') lines += "\n";
  for (const ProfileOverride& o : overrides) lines += o.key + "=" + o.value + "\n";
  std::FILE* f = std::fopen(copy.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok) {
    ok = std::fwrite(text.data(), 1, index.bodyOffset, f) == index.bodyOffset &&
         std::fwrite(lines.data(), 1, lines.size(), f) == lines.size() &&
         std::fwrite(text.data() + index.bodyOffset, 1, text.size() - index.bodyOffset, f) ==
             text.size() - index.bodyOffset;
    ok = std::fclose(f) == 0 && ok;
  }
  if (!ok) *error = "cannot write the profile with the keys of --set to " + copy;
  return ok;
}

std::string OverridesText(const std::vector<ProfileOverride>& overrides) {
  std::string s;
  for (const ProfileOverride& o : overrides) s += (s.empty() ? "" : ", ") + o.key + "=" + o.value;
  return s;
}

}  // namespace usipost::cli
