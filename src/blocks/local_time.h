// The current time and file times as local calendar fields, for the date codes. The clock is read
// through the context's seam so that tests can print a fixed date.
#pragma once

#include <ctime>

#include "context/export_context.h"

namespace usipost {

struct LocalDateTime {
  int day;     // 1 to 31
  int month;   // 1 to 12
  int year;    // four digits
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 60
};

// The current time from ctx.clock, or from the system clock when none is set.
std::time_t ReadClock(const ExportContext& ctx);

// The local calendar fields of t (reentrant); false when t cannot be converted.
bool ToLocalDateTime(std::time_t t, LocalDateTime* out);

}  // namespace usipost
