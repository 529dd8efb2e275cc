// Parsing a subcommand's arguments against its option table, and its help text.
#include "cli/commands/command_line.h"

#include <cstring>

#include "cli/reporting/host_messages.h"
#include "cli/jobs/json_reader.h"

namespace usipost::cli {
namespace {

// Turns a subcommand's arguments into a ParsedCommand by matching option names against the spec's
// table, and writes help and usage errors from that same spec. ParseCommandLine fills the result,
// which OptionValue reads afterwards; on bad input it returns 0 with a message fit for UsageError.
// The lookup is a linear scan for the exact name, so any "=VALUE" must be cut off before it.
const OptionSpec* FindOption(const CommandSpec& spec, const std::string& name) {
  for (std::size_t i = 0; i < spec.optionCount; ++i) {
    if (name == spec.options[i].name) return &spec.options[i];
  }
  return nullptr;
}

}  // namespace

int ParseCommandLine(int argc, char** argv, const CommandSpec& spec, ParsedCommand* out,
                     std::string* error) {
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" has size 1 and so counts as positional, which lets a command take it to mean
    // standard input.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out->positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      out->help = true;
      continue;
    }
    std::string name = arg, value;
    // The first '=' splits: "--set=KEY=1" gives the name "--set" and the value "KEY=1", and
    // "--set=" counts as given with an empty value.
    std::size_t equals = arg.find('=');
    bool inlineValue = equals != std::string::npos;
    if (inlineValue) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const OptionSpec* option = FindOption(spec, name);
    if (option == nullptr) {
      // The array caps the suggestion at the first 64 names; the lookup above covers the whole
      // table.
      const char* names[64];
      std::size_t n = spec.optionCount < 64 ? spec.optionCount : 64;
      for (std::size_t k = 0; k < n; ++k) names[k] = spec.options[k].name;
      std::string nearest = NearestKey(name, names, n);
      *error =
          "unknown option " + name + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
      return 0;
    }
    if (option->value == nullptr) {
      if (inlineValue) {
        *error = name + " takes no value";
        return 0;
      }
      out->switches.insert(name);
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        *error = name + " needs a value: " + name + " " + option->value;
        return 0;
      }
      // The next argument is taken whatever it looks like, even with a leading dash; ++i keeps the
      // loop from reading it again.
      value = argv[++i];
    }
    // After "--set A=1 --set B=2", values holds B=2 alone while repeated holds both in order.
    out->values[name] = value;
    out->repeated[name].push_back(value);
  }
  return 1;
}

void PrintCommandHelp(const CommandSpec& spec, std::FILE* out) {
  std::fprintf(out, "usage: %s\n\n%s\n", spec.usage, spec.description);
  if (spec.optionCount > 0) std::fprintf(out, "\noptions:\n");
  for (std::size_t i = 0; i < spec.optionCount; ++i) {
    const OptionSpec& o = spec.options[i];
    std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
    std::fprintf(out, "  %-24s %s\n", left.c_str(), o.help);
  }
  std::fprintf(out, "  %-24s %s\n", "-h, --help", "show this help");
  std::fprintf(out, "\nexample:\n  %s\n", spec.example);
}

int UsageError(const CommandSpec& spec, const std::string& error) {
  PrintMessage(error);
  std::fprintf(stderr, "usage: %s\n(see --help)\n", spec.usage);
  return 2;
}

std::string OptionValue(const ParsedCommand& command, const char* name,
                        const std::string& fallback) {
  auto it = command.values.find(name);
  return it == command.values.end() ? fallback : it->second;
}

}  // namespace usipost::cli
