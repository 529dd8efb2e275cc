// What the usipost command tells about itself, all made from the command table: the list of
// commands, the versions, the manual page and the bash completion.
#pragma once

#include <cstdio>
#include <string>

namespace usipost::cli {

// "usage: usipost COMMAND ..." with the list of commands.
void PrintCommandList(std::FILE* out);

// The command's version, the module's (read from the module's file) and the host ABI.
int PrintVersion();

// The manual page usipost(1) in roff, every command with its options.
void PrintManualPage(std::FILE* out);

// The completion script for `shell` (bash); 0 for a shell it cannot make one for.
int PrintCompletion(const std::string& shell, std::FILE* out);

}  // namespace usipost::cli
