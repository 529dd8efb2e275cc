// The profile file as the module sees it (one INI section, read and indexed once per export) and
// the seven readers through which every key is read, with the "COUCOU" sentinel and the escapes.
#pragma once

namespace usipost {

// The most characters each reader takes of a value; the rest is never seen.
inline constexpr int kNumberTextSize = 32;   // integer and real keys: 31 characters
inline constexpr int kListTextSize = 128;    // integer and real lists: 127 characters
inline constexpr int kQuotedTextSize = 256;  // quoted lists: 255 characters

struct ProfileIndex;  // the parsed section (profile/ini_file.h)

// The profile file and section named by the host, with the section as read when the export began.
struct ProfileSource {
  const char* path;            // profile file
  const char* section;         // section name
  const ProfileIndex* index;   // the section's keys; nullptr when the file or section is missing
};

// Empty text, or the sentinel "COUCOU" in any letter case: a number key counted as absent.
bool IsAbsentText(const char* text);

void DecodeEscapes(char* text);
void ReadProfileString(const ProfileSource& source, const char* key, const char* defaultText,
                       char* field, int size);
void ReadProfileInt(const ProfileSource& source, const char* key, int defaultValue, int* out);
void ReadProfileReal(const ProfileSource& source, const char* key, double defaultValue,
                     double* out);
void ReadProfileQuotedList(const ProfileSource& source, const char* key, char* items[], int count,
                           int size);
void ReadProfileIntList(const ProfileSource& source, const char* key, const int defaults[],
                        int out[], int count);
void ReadProfileRealList(const ProfileSource& source, const char* key, const double defaults[],
                         double out[], int count);
void ReadProfileNumberedList(const ProfileSource& source, const char* countKey, int* count,
                             int maxCount, const char* linePrefix, char* lines[], int lineSize);

}  // namespace usipost
