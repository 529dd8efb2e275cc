// Loading the machine profile into the context: the process keys, then the word and block keys,
// then the check of every printf format the profile supplies.
#pragma once

#include "module/context/export_context.h"
#include "module/profile/profile_readers.h"

namespace usipost {

struct ProfileKey;

// The first real value that its key's class refuses (not a number, an infinity where none is
// meant, beyond the float for a coordinate, scale or offset), noted as the key is read.
struct RefusedReal {
  const ProfileKey* key = nullptr;  // nullptr while every value is in range
  int item = 0;                     // list item, from 0
  double value = 0.0;               // as read
};

// Read every key; a refused real is noted in `refused` (when given) and loading goes on.
int LoadProcessKeys(ExportContext& ctx, const ProfileSource& source,
                    RefusedReal* refused = nullptr);
int LoadWordKeys(ExportContext& ctx, const ProfileSource& source, RefusedReal* refused = nullptr);

// Reads and indexes the profile file once, loads every key and checks the formats. 0 (after a
// level-1 message naming the key and its value) when a real is refused or a format is unsafe,
// else 1.
int LoadProfile(ExportContext& ctx, const char* profilePath, const char* sectionName);

}  // namespace usipost
