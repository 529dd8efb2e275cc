// A profile section loaded for the host's own look at a few keys (the Z band, the travel), read
// with the module's readers so that the host sees the values the module will.
#pragma once

#include "module/module_surface.h"

namespace usipost::cli {

struct ProfileSection {
  ProfileIndex index;
  ProfileSource source;  // every key absent when the file or section cannot be read
};

inline void LoadProfileSection(ProfileSection& s, const char* path, const char* section) {
  const bool loaded = LoadProfileIndex(s.index, path, section) == ProfileLoad::Loaded;
  s.source = {path, section, loaded ? &s.index : nullptr};
}

}  // namespace usipost::cli
