// The one table of the usipost command's subcommands: main dispatches by it, and the list of
// commands in --help, `usipost help`, the manual page and the bash completion are made from it.
#pragma once

#include <span>
#include <string>

#include "cli/options/command_line.h"

namespace usipost::cli {

struct Command {
  const CommandSpec* spec;            // name, help texts and options
  int (*run)(int argc, char** argv);  // the arguments after the name; returns the exit status
};

std::span<const Command> Commands();

// The command of that name, or nullptr.
const Command* FindCommand(const std::string& name);

// The known command nearest to a mistyped name, or "".
std::string NearestCommand(const std::string& name);

// The options of the usipost command itself, before any command name.
std::span<const OptionSpec> GlobalOptions();

}  // namespace usipost::cli
