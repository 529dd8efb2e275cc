// Local calendar fields from the clock or a file time, through the reentrant conversion so that
// no static buffer of the C library is shared; the fixed build date of reproducible output.
#include "module/blocks/local_time.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace usipost {

namespace {

// Reads exactly `count` decimal digits at text into *value.
bool ReadDigits(const char* text, int count, int* value) {
  int v = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

}  // namespace

std::time_t ReadClock(const ExportContext& ctx) {
  return ctx.clock ? ctx.clock() : ReadDefaultClock();
}

std::time_t ReadDefaultClock() {
  std::time_t fixed;
  return ReadSourceDateEpoch(&fixed) ? fixed : std::time(nullptr);
}

bool ReadSourceDateEpoch(std::time_t* out) {
  const char* text = std::getenv(kSourceDateEpochVariable);
  if (text == nullptr || *text == '\0') return false;
  const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::time_t>::max());
  std::uint64_t seconds = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    const unsigned digit = static_cast<unsigned>(*c - '0');
    if (seconds > (limit - digit) / 10) return false;
    seconds = seconds * 10 + digit;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  LocalDateTime fields;
  if (!ToLocalDateTime(t, &fields)) return false;  // beyond the calendar: not a usable date
  *out = t;
  return true;
}

std::time_t ReproducibleFileTime(std::time_t modified) {
  std::time_t fixed;
  if (ReadSourceDateEpoch(&fixed) && modified > fixed) return fixed;
  return modified;
}

bool ToLocalDateTime(std::time_t t, LocalDateTime* out) {
  std::tm fields{};
  if (!localtime_r(&t, &fields)) return false;
  *out = {fields.tm_mday, fields.tm_mon + 1, fields.tm_year + 1900,
          fields.tm_hour, fields.tm_min,     fields.tm_sec};
  return true;
}

bool ParseLocalDateTime(const char* text, std::time_t* out) {
  // "YYYY-MM-DD HH:MM:SS": fixed positions of the fields and their separators.
  if (std::strlen(text) != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
      text[13] != ':' || text[16] != ':') {
    return false;
  }
  int year, month, day, hour, minute, second;
  if (!ReadDigits(text, 4, &year) || !ReadDigits(text + 5, 2, &month) ||
      !ReadDigits(text + 8, 2, &day) || !ReadDigits(text + 11, 2, &hour) ||
      !ReadDigits(text + 14, 2, &minute) || !ReadDigits(text + 17, 2, &second)) {
    return false;
  }
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  const std::time_t t = std::mktime(&fields);
  if (t == static_cast<std::time_t>(-1)) return false;
  // mktime normalises impossible fields (31 February, 25:00); such a text names no date. An hour
  // skipped by a daylight-saving change is moved by mktime too and is refused the same way.
  LocalDateTime back;
  if (!ToLocalDateTime(t, &back) || back.year != year || back.month != month ||
      back.day != day || back.hour != hour || back.minute != minute || back.second != second) {
    return false;
  }
  *out = t;
  return true;
}

}  // namespace usipost
