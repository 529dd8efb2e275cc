// Placeholder until the profile readers land.
#include "profile/profile_readers.h"
namespace usipost {
void DecodeEscapes(char*) {}
// Writes the terminator without consulting the size, so the field needs room for at least one
// byte.
void ReadProfileString(const ProfileSource&, const char*, const char*, char* field, int) { field[0] = 0; }
// The default d goes straight to the result, whatever the source holds for the key.
void ReadProfileInt(const ProfileSource&, const char*, int d, int* out) { *out = d; }
void ReadProfileReal(const ProfileSource&, const char*, double d, double* out) { *out = d; }
void ReadProfileQuotedList(const ProfileSource&, const char*, char* items[], int count, int) {
  for (int i = 0; i < count; ++i) items[i][0] = 0;
}
void ReadProfileIntList(const ProfileSource&, const char*, const int d[], int out[], int count) {
  for (int i = 0; i < count; ++i) out[i] = d[i];
}
void ReadProfileRealList(const ProfileSource&, const char*, const double d[], double out[], int count) {
  for (int i = 0; i < count; ++i) out[i] = d[i];
}
// With a count of 0 the item buffers stay untouched, so a caller must read no entry past it.
void ReadProfileNumberedList(const ProfileSource&, const char*, int* count, int, const char*, char*[], int) {
  *count = 0;
}
}  // namespace usipost
