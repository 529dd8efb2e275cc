// The command line of a subcommand: its options as a table (name, value, help), parsed into
// positional arguments, option values and switches. The same tables make the --help texts, the
// manual page and the shell completion (command_table.h).
//
// The command keeps this small parser of its own rather than CLI11: the option rows are plain
// constexpr data that the help, the manual page and the completion are printed from, and the
// errors and "did you mean" hints keep the command's one style; CLI11 would hold the options in
// run-time objects built per command and make none of the three documents.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace usipost::cli {

struct OptionSpec {
  const char* name;   // "--output"
  const char* alias;  // a short form ("-o"), or nullptr
  const char* value;  // "FILE" for an option with a value, nullptr for a switch; "a|b" lists choices
  const char* help;   // one line
};

struct CommandSpec {
  const char* name;                     // as typed after "usipost"
  const char* summary;                  // one line, for the list of commands
  const char* usage;                    // "usipost export JOB.json --profile MACHINE.ini ..."
  const char* description;              // what it does, a few lines
  std::span<const OptionSpec> options;  // in the order --help lists them
  const char* actions;                  // words that may come first ("import list"), or nullptr
  const char* example;                  // a command line that works from the source tree
};

// The rows of two option tables as one, for a command that shares options with another.
template <std::size_t A, std::size_t B>
constexpr std::array<OptionSpec, A + B> JoinOptions(const OptionSpec (&first)[A],
                                                    const OptionSpec (&second)[B]) {
  std::array<OptionSpec, A + B> all{};
  for (std::size_t i = 0; i < A; ++i) all[i] = first[i];
  for (std::size_t i = 0; i < B; ++i) all[A + i] = second[i];
  return all;
}

struct ParsedCommand {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // options with a value, by name (the last given)
  std::map<std::string, std::vector<std::string>> repeated;  // every value of each, in order
  std::set<std::string> switches;             // switches given
  bool help = false;                          // -h or --help
};

// Accepts "--name VALUE", "--name=VALUE", switches and positional arguments ("-" is one; "--"
// ends the options); an alias counts as its option's name. 0 with `error` for an unknown option
// or a missing value.
int ParseCommandLine(int argc, char** argv, const CommandSpec& spec, ParsedCommand* out,
                     std::string* error);

// Parses, and prints the help when asked. -1 to go on; else the exit status to return.
int ReadCommandLine(int argc, char** argv, const CommandSpec& spec, ParsedCommand* out);

// "--output FILE" or "-o, --output FILE": the option as help and manual show it.
std::string OptionSynopsis(const OptionSpec& option);

void PrintCommandHelp(const CommandSpec& spec, std::FILE* out);

// Prints "usipost: error: <error>", the usage and a hint to --help; returns 2, the exit status
// of bad arguments.
int UsageError(const CommandSpec& spec, const std::string& error);

// Two options given together that exclude each other: "" when at most one of them was given.
std::string ConflictOf(const ParsedCommand& command, const char* one, const char* other);

// The option's value, or `fallback` when it was not given.
std::string OptionValue(const ParsedCommand& command, const char* name,
                        const std::string& fallback);

// An option's value as a number from `low` to `high`: the whole text is read, NaN never passes.
// `out` is left alone when the text is not such a number.
bool ParseNumberOption(const std::string& text, double low, double high, double* out);

// The tool database when no option names one: $USIPOST_TOOLS when set and not empty, else
// tools.db in the current folder.
std::string DefaultToolDatabase();

}  // namespace usipost::cli
