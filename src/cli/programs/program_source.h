// The options that say how to read a machine program back (its write listing, or the block end
// for a split by structure), shared by the decode and plot commands.
#pragma once

#include <string>

#include "cli/options/command_line.h"
#include "cli/programs/program_reader.h"

namespace usipost::cli {

struct ProgramSource {
  std::string listingPath;   // --listing
  std::string blockEndText;  // --block-end, in profile escapes
  std::string profile;       // --profile: NszEnd of a profile section
  std::string section;       // --section
  bool noListing = false;    // --no-listing
  bool blockEndGiven = false;

  // Takes these options from a parsed command line.
  void Read(const ParsedCommand& command);

  // Checks the options; "" when they fit together, else what is wrong.
  std::string Problem() const;

  // Reads the program at `path` item by item: by the listing given, or by FILE.idx beside it,
  // else by structure. False with `error` when the file cannot be read.
  bool Scan(const std::string& path, ProgramSplit& split, const ItemVisitor& visit,
            std::string& error) const;
};

// The rows of these options, for the option tables of decode and plot.
inline constexpr OptionSpec kProgramSourceOptions[] = {
    {"--listing", nullptr, "FILE.idx", "the write listing to split by (default: FILE.idx when present)"},
    {"--no-listing", nullptr, nullptr, "split by structure even when FILE.idx exists"},
    {"--block-end", nullptr, "TEXT", "end-of-block text, in profile escapes (default \\r\\n)"},
    {"--profile", nullptr, "MACHINE.ini", "take the end-of-block text (NszEnd) from a machine profile"},
    {"--section", nullptr, "NAME", "the profile section, with --profile"},
};

}  // namespace usipost::cli
