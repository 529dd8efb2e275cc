// Local calendar fields from the clock or a file time, through the reentrant conversion so that
// no static buffer of the C library is shared.
#include "blocks/local_time.h"

namespace usipost {

std::time_t ReadClock(const ExportContext& ctx) {
  return ctx.clock ? ctx.clock() : std::time(nullptr);
}

bool ToLocalDateTime(std::time_t t, LocalDateTime* out) {
  std::tm fields{};
  if (!localtime_r(&t, &fields)) return false;
  *out = {fields.tm_mday, fields.tm_mon + 1, fields.tm_year + 1900,
          fields.tm_hour, fields.tm_min,     fields.tm_sec};
  return true;
}

}  // namespace usipost
