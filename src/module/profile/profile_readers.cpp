// The seven profile value readers and the escape decoding of string values. Each reader takes the
// key's text from the section indexed when the export began, never fails and always leaves a
// defined value in its destination.
#include "module/profile/profile_readers.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/profile/ini_file.h"

namespace usipost {
namespace {

// Default text of the number and number-list readers: delivered back, it means "no value".
constexpr char kAbsentSentinel[] = "COUCOU";

int ClampToInt(long value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsAbsentText(const char* text) {
  if (text[0] == '\0') return true;
  for (int i = 0; kAbsentSentinel[i] != '\0'; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kAbsentSentinel[i]) return false;
  }
  return text[sizeof kAbsentSentinel - 1] == '\0';
}

void DecodeEscapes(char* text) {
  char* write = text;
  const char* read = text;
  while (*read != '\0') {
    if (*read != '\\') {
      *write++ = *read++;
      continue;
    }
    ++read;
    if (*read == '\0') break;  // a trailing backslash writes nothing
    if (IsDigit(*read)) {
      int value = 0;
      for (int digits = 0; digits < 3 && IsDigit(*read); ++digits) {
        value = value * 10 + (*read++ - '0');
      }
      const char byte = static_cast<char>(value & 0xFF);
      if (byte == '\0') break;  // a decoded byte 0 ends the text
      *write++ = byte;
      continue;
    }
    switch (*read) {
      case 'b': *write++ = '\b'; break;
      case 'f': *write++ = '\f'; break;
      case 'n': *write++ = '\n'; break;
      case 'r': *write++ = '\r'; break;
      case 't': *write++ = '\t'; break;
      default: *write++ = *read; break;  // "\\", "\"" and any other character stand for themselves
    }
    ++read;
  }
  *write = '\0';
}

void ReadProfileString(const ProfileSource& source, const char* key, const char* defaultText,
                       char* field, int size) {
  if (size <= 0) return;
  GetProfileText(source.index, key, defaultText, field, size);
  DecodeEscapes(field);
}

void ReadProfileInt(const ProfileSource& source, const char* key, int defaultValue, int* out) {
  char text[kNumberTextSize];
  GetProfileText(source.index, key, kAbsentSentinel, text, sizeof text);
  *out = IsAbsentText(text) ? defaultValue : ClampToInt(std::strtol(text, nullptr, 0));
}

void ReadProfileReal(const ProfileSource& source, const char* key, double defaultValue,
                     double* out) {
  char text[kNumberTextSize];
  GetProfileText(source.index, key, kAbsentSentinel, text, sizeof text);
  if (IsAbsentText(text)) {
    *out = defaultValue;
    return;
  }
  errno = 0;
  const double value = std::strtod(text, nullptr);
  *out = errno == ERANGE ? defaultValue : value;  // overflow and underflow keep the default
}

void ReadProfileQuotedList(const ProfileSource& source, const char* key, char* items[], int count,
                           int size) {
  if (size <= 0) return;
  char text[kQuotedTextSize];
  GetProfileText(source.index, key, kAbsentSentinel, text, sizeof text);
  for (int j = 0; j < count; ++j) items[j][0] = '\0';
  bool inside = false;
  int j = 0;
  int i = 0;
  for (const char* p = text; *p != '\0' && j < count; ++p) {
    if (*p == '"') {
      if (inside) {
        items[j++][i] = '\0';
        i = 0;
      }
      inside = !inside;
    } else if (inside && i < size - 1) {
      items[j][i++] = *p;  // characters beyond the item's size are dropped up to its quote
    }
  }
  if (j < count) items[j][i] = '\0';  // a last item without its closing quote keeps its text
  for (int k = 0; k < count; ++k) DecodeEscapes(items[k]);
}

namespace {

// The integer and real lists share one walk: each number is followed by exactly one separator
// character; the first place where no number converts gives defaults from there on.
// `convert` reads one number at p like strtol/strtod and returns the stored value.
template <typename T, typename Convert>
void ReadNumberList(const ProfileSource& source, const char* key, const T defaults[], T out[],
                    int count, Convert convert) {
  char text[kListTextSize];
  GetProfileText(source.index, key, kAbsentSentinel, text, sizeof text);
  const bool absent = IsAbsentText(text);
  char* p = text;
  for (int k = 0; k < count; ++k) {
    char* end = p;
    const T value = absent ? T{} : convert(p, &end);
    if (end == p) {
      out[k] = defaults[k];
      continue;
    }
    out[k] = value;
    p = *end != '\0' ? end + 1 : end;
  }
}

}  // namespace

void ReadProfileIntList(const ProfileSource& source, const char* key, const int defaults[],
                        int out[], int count) {
  ReadNumberList(source, key, defaults, out, count,
                 [](char* p, char** end) { return ClampToInt(std::strtol(p, end, 0)); });
}

void ReadProfileRealList(const ProfileSource& source, const char* key, const double defaults[],
                         double out[], int count) {
  ReadNumberList(source, key, defaults, out, count,
                 [](char* p, char** end) { return std::strtod(p, end); });
}

void ReadProfileNumberedList(const ProfileSource& source, const char* countKey, int* count,
                             int maxCount, const char* linePrefix, char* lines[], int lineSize) {
  for (int i = 0; i < maxCount; ++i) lines[i][0] = '\0';
  int lineCount = GetProfileCount(source.index, countKey, 0);
  if (lineCount > maxCount) lineCount = maxCount;
  if (lineCount < 0) lineCount = 0;
  *count = lineCount;
  for (int i = 0; i < lineCount; ++i) {
    char lineKey[64];
    std::snprintf(lineKey, sizeof lineKey, "%s%d", linePrefix, i);
    ReadProfileString(source, lineKey, "", lines[i], lineSize);
  }
}

}  // namespace usipost
