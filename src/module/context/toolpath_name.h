// The current toolpath's name as the host gives it, fetched in one place for every message and
// name code that shows it: a buffer the host cannot leave unterminated, a preset text where the
// host gives none.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

inline constexpr int kToolpathNameSize = 64;       // the size the host is given for a name
inline constexpr int kToolpathLongNameSize = 260;  // the size of the "no usable copy" message's

struct ToolpathName {
  char text[kToolpathLongNameSize];
};

// The name of ctx.walk.pcr in `size` bytes (at most kToolpathLongNameSize), cut to size - 1
// characters; `preset` where there is no toolpath or the host writes nothing.
ToolpathName FetchToolpathName(const ExportContext& ctx, int size = kToolpathNameSize,
                               const char* preset = "");

}  // namespace usipost
