// Parsing a subcommand's arguments against its option table, and its help text.
#include "cli/options/command_line.h"

#include <cstdlib>
#include <cstring>

#include "cli/text/json_reader.h"
#include "cli/reporting/host_messages.h"

namespace usipost::cli {
namespace {

// The result points into the table behind spec.options, so it stays good only as long as that
// table. The null test on the alias must come first, because comparing a std::string with a null
// pointer is undefined.
const OptionSpec* FindOption(const CommandSpec& spec, const std::string& name) {
  for (const OptionSpec& o : spec.options) {
    if (name == o.name || (o.alias != nullptr && name == o.alias)) return &o;
  }
  return nullptr;
}

// Only full names are offered as the nearest match, not aliases. When NearestKey returns an empty
// string, the message ends after the name.
std::string UnknownOption(const CommandSpec& spec, const std::string& name) {
  std::vector<const char*> names;
  for (const OptionSpec& o : spec.options) names.push_back(o.name);
  std::string nearest = NearestKey(name, names.data(), names.size());
  return "unknown option " + name + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
}

}  // namespace

// Reading starts at argv[0], so the caller passes the arguments without the program name. Results
// are added to `out` as they are read; after an error it still holds whatever came before the bad
// argument.
int ParseCommandLine(int argc, char** argv, const CommandSpec& spec, ParsedCommand* out,
                     std::string* error) {
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    // The size test makes both "" and a lone "-" positional.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out->positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Help does not end the loop, so a bad option later on the line is still reported as an error.
    if (arg == "-h" || arg == "--help") {
      out->help = true;
      continue;
    }
    std::string name = arg, value;
    // The split is at the first '=', so "--set=a=b" gives the name "--set" and the value "a=b".
    // "--set=" gives an empty value, which does not count as missing.
    std::size_t equals = arg.find('=');
    bool inlineValue = equals != std::string::npos;
    if (inlineValue) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const OptionSpec* option = FindOption(spec, name);
    if (option == nullptr) {
      *error = UnknownOption(spec, name);
      return 0;
    }
    if (option->value == nullptr) {
      if (inlineValue) {
        *error = name + " takes no value";
        return 0;
      }
      out->switches.insert(option->name);
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        *error = name + " needs a value: " + name + " " + option->value;
        return 0;
      }
      // The next argument is taken whatever it looks like, so a value such as "-5" works; the
      // increment keeps it from being parsed again as an option.
      value = argv[++i];
    }
    out->values[option->name] = value;
    out->repeated[option->name].push_back(value);
  }
  return 1;
}

int ReadCommandLine(int argc, char** argv, const CommandSpec& spec, ParsedCommand* out) {
  std::string error;
  if (!ParseCommandLine(argc, argv, spec, out, &error)) return UsageError(spec, error);
  if (!out->help) return -1;
  PrintCommandHelp(spec, stdout);
  return 0;
}

std::string OptionSynopsis(const OptionSpec& option) {
  std::string text = option.alias != nullptr ? std::string(option.alias) + ", " : "";
  text += option.name;
  if (option.value != nullptr) text += std::string(" ") + option.value;
  return text;
}

void PrintCommandHelp(const CommandSpec& spec, std::FILE* out) {
  std::fprintf(out, "usage: %s\n\n%s\n", spec.usage, spec.description);
  if (!spec.options.empty()) std::fprintf(out, "\noptions:\n");
  for (const OptionSpec& o : spec.options) {
    // Synopses are padded to 26 columns; a longer one is printed whole and pushes its help text to
    // the right.
    std::fprintf(out, "  %-26s %s\n", OptionSynopsis(o).c_str(), o.help);
  }
  std::fprintf(out, "  %-26s %s\n", "-h, --help", "show this help");
  std::fprintf(out, "\nexample:\n  %s\n", spec.example);
}

int UsageError(const CommandSpec& spec, const std::string& error) {
  PrintError(error);
  std::fprintf(stderr, "usage: %s\n", spec.usage);
  PrintHint(std::string("see 'usipost ") + spec.name + " --help'");
  return 2;
}

std::string ConflictOf(const ParsedCommand& command, const char* one, const char* other) {
  auto given = [&](const char* name) {
    return command.switches.count(name) > 0 || command.values.count(name) > 0;
  };
  if (!given(one) || !given(other)) return "";
  return std::string(one) + " and " + other + " exclude each other";
}

std::string OptionValue(const ParsedCommand& command, const char* name,
                        const std::string& fallback) {
  auto it = command.values.find(name);
  return it == command.values.end() ? fallback : it->second;
}

bool ParseNumberOption(const std::string& text, double low, double high, double* out) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Empty text needs its own test, since strtod then stops at the terminator and yields 0. The
  // range is tested in negated form because comparisons with NaN are false: `v < low || v > high`
  // would let NaN through.
  if (text.empty() || *end != '\0' || !(v >= low && v <= high)) return false;
  *out = v;
  return true;
}

std::string DefaultToolDatabase() {
  const char* env = std::getenv("USIPOST_TOOLS");
  return env != nullptr && *env != '\0' ? env : "tools.db";
}

}  // namespace usipost::cli
