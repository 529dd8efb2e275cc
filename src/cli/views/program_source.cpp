// Reading the program-source options of decode and plot, and loading the program they name.
#include "cli/views/program_source.h"

#include <sys/stat.h>

#include <vector>

#include "cli/publishing/listing.h"
#include "profile/profile_readers.h"

namespace usipost::cli {
namespace {

// Collects the options that say how a program is split and resolves them into a listing path and a
// block end for ScanProgram. Option takes the arguments one by one; Problem compares the options
// with each other, so it belongs after the last of them and before Scan, which does not repeat its
// checks.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// DecodeEscapes works in place on a zero-terminated buffer, hence the copy. The result ends at its
// first zero byte.
std::string DecodedBlockEnd(const std::string& escaped) {
  std::vector<char> text(escaped.begin(), escaped.end());
  text.push_back('\0');
  DecodeEscapes(text.data());
  return text.data();
}

}  // namespace

const char kProgramSourceHelp[] =
    "  --listing FILE.idx     the write listing to split by (default: FILE.idx when present)\n"
    "  --no-listing           split by structure even when FILE.idx exists\n"
    "  --block-end TEXT       end-of-block text, in profile escapes (default \\r\\n)\n"
    "  --profile, --section   take the end-of-block text (NszEnd) from a machine profile\n";

bool ProgramSource::Option(Arguments& args) {
  if (args.Flag("--no-listing")) {
    noListing = true;
    return true;
  }
  if (args.Value("--block-end", blockEndText)) {
    // Kept apart from the text so that an empty --block-end still overrides the profile and the
    // default.
    blockEndGiven = true;
    return true;
  }
  return args.Value("--listing", listingPath) || args.Value("--profile", profile) ||
         args.Value("--section", section);
}

std::string ProgramSource::Problem() const {
  // True when exactly one of the two is given.
  if (profile.empty() != section.empty()) return "--profile and --section go together";
  if (!profile.empty() && !FileExists(profile)) return "cannot read the profile " + profile;
  if (noListing && !listingPath.empty()) return "--listing and --no-listing exclude each other";
  return "";
}

bool ProgramSource::Scan(const std::string& path, ProgramSplit& split, const ItemVisitor& visit,
                         std::string& error) const {
  std::string blockEnd = "\r\n";
  if (blockEndGiven) {
    blockEnd = DecodedBlockEnd(blockEndText);
  } else if (!profile.empty()) {
    blockEnd = ProfileBlockEnd(profile.c_str(), section.c_str());
  }
  std::string listing = listingPath;
  // Only the listing beside the program is looked for first; one named by option is passed on even
  // if absent.
  if (listing.empty() && !noListing && FileExists(ListingPathFor(path))) {
    listing = ListingPathFor(path);
  }
  return ScanProgram(path, listing, blockEnd, split, visit, error);
}

}  // namespace usipost::cli
