// Loading the machine profile into the context: the process keys, then the word and block keys,
// then the check of every printf format the profile supplies.
#pragma once

#include "context/export_context.h"
#include "profile/profile_readers.h"

namespace usipost {

int LoadProcessKeys(ExportContext& ctx, const ProfileSource& source);
int LoadWordKeys(ExportContext& ctx, const ProfileSource& source);

// Reads and indexes the profile file once, loads every key and checks the formats. 0 (after a
// level-1 message naming the key and its value) when a format is unsafe, else 1.
int LoadProfile(ExportContext& ctx, const char* profilePath, const char* sectionName);

}  // namespace usipost
