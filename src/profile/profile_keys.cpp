// Placeholder until the profile keys land.
#include "profile/profile_keys.h"
namespace usipost {
int LoadProcessKeys(ExportContext&, const ProfileSource&) { return 1; }
int LoadWordKeys(ExportContext&, const ProfileSource&) { return 1; }
int LoadProfile(ExportContext&, const char*, const char*) { return 1; }
}  // namespace usipost
