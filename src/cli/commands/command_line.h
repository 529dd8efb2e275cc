// The command line of a subcommand: its options as a table (name, value, help), parsed into
// positional arguments, option values and switches, and the --help text made from the table.
#pragma once

#include <cstddef>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace usipost::cli {

struct OptionSpec {
  const char* name;   // "--profile"
  const char* value;  // "MACHINE.ini" for an option with a value, nullptr for a switch
  const char* help;   // one line
};

struct CommandSpec {
  const char* usage;        // "usipost export JOB.json --profile MACHINE.ini ..."
  const char* description;  // what it does, a few lines
  const OptionSpec* options;
  std::size_t optionCount;
  const char* example;  // a command line that works from the source tree
};

struct ParsedCommand {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // options with a value, by name (the last given)
  std::map<std::string, std::vector<std::string>> repeated;  // every value of each, in order
  std::set<std::string> switches;             // switches given
  bool help = false;                          // -h or --help
};

// Accepts "--name VALUE", "--name=VALUE", switches and positional arguments ("--" ends the
// options). 0 with `error` for an unknown option or a missing value.
int ParseCommandLine(int argc, char** argv, const CommandSpec& spec, ParsedCommand* out,
                     std::string* error);

void PrintCommandHelp(const CommandSpec& spec, std::FILE* out);

// Prints "usipost: <error>" and the usage line; returns 2, the exit status of bad arguments.
int UsageError(const CommandSpec& spec, const std::string& error);

// The option's value, or `fallback` when it was not given.
std::string OptionValue(const ParsedCommand& command, const char* name,
                        const std::string& fallback);

}  // namespace usipost::cli
