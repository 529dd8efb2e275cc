// Reading a subcommand's arguments: options with and without a value, and the positional ones.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace usipost::cli {

struct Arguments {
  Arguments(int count, char** values) : argc(count), argv(values) {}

  int argc;
  char** argv;
  int next = 0;                        // index of the next argument to read
  std::vector<std::string> positional; // arguments that are no option
  std::string error;                   // first problem met

  // The argument at `next` is `name`; consumes it.
  bool Flag(const char* name) {
    if (std::strcmp(argv[next], name) != 0) return false;
    ++next;
    return true;
  }

  // The argument at `next` is `name` followed by a value; consumes both.
  bool Value(const char* name, std::string& value) {
    if (std::strcmp(argv[next], name) != 0) return false;
    if (next + 1 >= argc) {
      error = std::string(name) + " needs a value";
      next = argc;
      return true;
    }
    value = argv[next + 1];
    next += 2;
    return true;
  }

  // Consumes an argument no option claimed: positional unless it looks like an option.
  void Other() {
    const char* a = argv[next++];
    if (a[0] == '-' && a[1] != '\0') {
      if (error.empty()) error = std::string("unknown option ") + a;
    } else {
      positional.push_back(a);
    }
  }

  bool More() const { return next < argc; }
};

// Prints "usipost: error: <text>" and the hint to --help on stderr; returns the exit status 2.
inline int UsageError(const char* command, const std::string& text) {
  std::fprintf(stderr, "usipost: error: %s\nhint: see 'usipost %s --help'\n", text.c_str(), command);
  return 2;
}

}  // namespace usipost::cli
