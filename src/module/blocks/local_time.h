// The current time and file times as local calendar fields, for the date codes. The clock is read
// through the context's seam so that tests can print a fixed date; the default clock honours a
// fixed build date (SOURCE_DATE_EPOCH) so that repeated exports give identical programs.
#pragma once

#include <ctime>

#include "module/context/export_context.h"

namespace usipost {

struct LocalDateTime {
  int day;     // 1 to 31
  int month;   // 1 to 12
  int year;    // four digits
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 60
};

// The environment variable that fixes the date of reproducible output, in seconds since the epoch.
inline constexpr const char* kSourceDateEpochVariable = "SOURCE_DATE_EPOCH";

// The current time from ctx.clock, or from the default clock when none is set.
std::time_t ReadClock(const ExportContext& ctx);

// The default clock: SOURCE_DATE_EPOCH when it holds a valid time, else the system clock.
std::time_t ReadDefaultClock();

// SOURCE_DATE_EPOCH when the environment sets it to a whole, non-negative number of seconds (ASCII
// digits only, nothing around them) that converts to a local date; false otherwise (unset, empty,
// signed, fractional, out of range), and the variable is then ignored.
bool ReadSourceDateEpoch(std::time_t* out);

// A file's modification time as the date codes print it: clamped to SOURCE_DATE_EPOCH when that
// is set and the file is newer, so that a fresh checkout of the same input prints the same time.
std::time_t ReproducibleFileTime(std::time_t modified);

// The local calendar fields of t (reentrant); false when t cannot be converted.
bool ToLocalDateTime(std::time_t t, LocalDateTime* out);

// Reads a local date and time written "YYYY-MM-DD HH:MM:SS" (nothing before or after) into the
// time it names in the local time zone; false for any other text or an impossible date.
bool ParseLocalDateTime(const char* text, std::time_t* out);

}  // namespace usipost
