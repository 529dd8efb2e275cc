// Reading the program-source options of decode and plot, and loading the program they name.
#include "cli/programs/program_source.h"

#include <sys/stat.h>

#include <vector>

#include "cli/programs/listing.h"
#include "module/module_surface.h"

namespace usipost::cli {
namespace {

// Follows symbolic links, so a link to a regular file counts, while a folder, a device or a failed
// stat gives false. It tests existence, not whether the file can be read.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// DecodeEscapes works in place on a NUL-terminated buffer, hence the mutable copy. The result ends
// at the first NUL, so a decoded zero byte would cut the text short.
std::string DecodedBlockEnd(const std::string& escaped) {
  std::vector<char> text(escaped.begin(), escaped.end());
  text.push_back('\0');
  DecodeEscapes(text.data());
  return text.data();
}

}  // namespace

void ProgramSource::Read(const ParsedCommand& command) {
  noListing = command.switches.count("--no-listing") > 0;
  // Kept apart from the text so that an explicitly empty --block-end still counts as given.
  blockEndGiven = command.values.count("--block-end") > 0;
  blockEndText = OptionValue(command, "--block-end", "");
  listingPath = OptionValue(command, "--listing", "");
  profile = OptionValue(command, "--profile", "");
  section = OptionValue(command, "--section", "");
}

std::string ProgramSource::Problem() const {
  if (profile.empty() != section.empty()) return "--profile and --section go together";
  if (!profile.empty() && !FileExists(profile)) return "cannot read the profile " + profile;
  if (noListing && !listingPath.empty()) return "--listing and --no-listing exclude each other";
  if (blockEndGiven && !profile.empty()) return "--block-end and --profile exclude each other";
  return "";
}

bool ProgramSource::Scan(const std::string& path, ProgramSplit& split, const ItemVisitor& visit,
                         std::string& error) const {
  // Worked out even when a listing is used, because ScanProgram falls back to it if the listing
  // does not fit.
  std::string blockEnd = "\r\n";
  if (blockEndGiven) {
    blockEnd = DecodedBlockEnd(blockEndText);
  } else if (!profile.empty()) {
    blockEnd = ProfileBlockEnd(profile.c_str(), section.c_str());
  }
  std::string listing = listingPath;
  // Only the default listing is probed; one named by --listing goes on unchecked, so ScanProgram
  // deals with a missing one.
  if (listing.empty() && !noListing && FileExists(ListingPathFor(path))) {
    listing = ListingPathFor(path);
  }
  return ScanProgram(path, listing, blockEnd, split, visit, error);
}

}  // namespace usipost::cli
