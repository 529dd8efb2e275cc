// The text the in-memory host shows for a host-numbered message with given arguments, built
// from the host's own catalogue format, so that tests compare a message and its arguments.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "reference_host/memory_host.h"

namespace usipost::testing_support {

// printf rules, as the module composes host messages.
inline std::string FormatHostText(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

template <typename... Args>
std::string HostMessageText(int number, Args... args) {
  const char* format = reference_host::MessageFormat(number);
  if (format == nullptr) return "<no format for host message " + std::to_string(number) + ">";
  return FormatHostText(format, args...);
}

}  // namespace usipost::testing_support
