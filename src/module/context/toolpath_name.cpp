// The toolpath name fetch: zero-filled buffer, preset text, the host's answer cut to its size.
#include "module/context/toolpath_name.h"

#include <cstdio>

namespace usipost {

ToolpathName FetchToolpathName(const ExportContext& ctx, int size, const char* preset) {
  ToolpathName name{};
  if (size > kToolpathLongNameSize) size = kToolpathLongNameSize;
  std::snprintf(name.text, static_cast<std::size_t>(size), "%s", preset);
  if (ctx.walk.pcr != nullptr) TenoGetPcrName(ctx.walk.pcr, name.text, size);
  name.text[size - 1] = '\0';
  return name;
}

}  // namespace usipost
