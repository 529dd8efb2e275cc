// The commands that print a reference made from one of the module's tables (keys, codes,
// messages): a plain listing, or with --markdown the text of its page in docs/.
#pragma once

#include "cli/options/command_line.h"

namespace usipost::cli {

struct ReferenceCommand {
  const CommandSpec* spec;  // name, help and options (--markdown)
  void (*printPlain)();     // the listing
  void (*printMarkdown)();  // the page, or its generated part
};

// Reads the command's arguments (--markdown, --help, nothing else) and prints; the exit status.
int RunReferenceCommand(const ReferenceCommand& command, int argc, char** argv);

}  // namespace usipost::cli
