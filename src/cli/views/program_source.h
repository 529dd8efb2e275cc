// The options that say how to read a machine program back (its write listing, or the block end
// for a split by structure), shared by the decode and plot commands.
#pragma once

#include <string>

#include "cli/commands/arguments.h"
#include "cli/views/program_reader.h"

namespace usipost::cli {

struct ProgramSource {
  std::string listingPath;   // --listing
  std::string blockEndText;  // --block-end, in profile escapes
  std::string profile;       // --profile: NszEnd of a profile section
  std::string section;       // --section
  bool noListing = false;    // --no-listing
  bool blockEndGiven = false;

  // Consumes one of the options at args.next; false when the argument is none of them.
  bool Option(Arguments& args);

  // Checks the options; "" when they fit together, else what is wrong.
  std::string Problem() const;

  // Reads the program at `path` item by item: by the listing given, or by FILE.idx beside it,
  // else by structure. False with `error` when the file cannot be read.
  bool Scan(const std::string& path, ProgramSplit& split, const ItemVisitor& visit,
            std::string& error) const;
};

// The help lines of these options.
extern const char kProgramSourceHelp[];

}  // namespace usipost::cli
