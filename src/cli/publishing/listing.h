// The write listing of an output file: the host sees every write the module makes, so beside each
// output it can keep an exact index of them (offset, length and kind of each write) in a small
// text file, FILE.idx. The decode command reads it to split the program without guessing.
//
// Format (docs/listing-format.md):
//   usipost-listing 1
//   block-end \r\n
//   0 14 text
//   14 13 record
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace usipost::cli {

inline constexpr char kListingHeader[] = "usipost-listing 1";
inline constexpr char kListingExtension[] = ".idx";

enum class WriteKind {
  Text,    // a text block (a block-list line, a text-form record), ending with the block end
  Record,  // one 13-byte binary machine record
};

const char* WriteKindName(WriteKind kind);

// Tells a binary record from a text block by its bytes: the module writes a binary record as one
// 13-byte write starting with a record code, and every text block ends with the block end. A
// 13-byte write that ends with the block end and holds only text characters is a text block.
WriteKind ClassifyWrite(const char* data, int length, std::string_view blockEnd);

struct ListingWriter {
  std::FILE* file = nullptr;  // the open listing
  long long offset = 0;       // bytes of the output file written so far
  std::string blockEnd;       // the profile's end-of-block text (NszEnd)
  bool failed = false;        // a write of the listing failed
};

// Creates the listing at `path` for an output whose blocks end with `blockEnd`.
bool OpenListing(ListingWriter& writer, const std::string& path, std::string_view blockEnd);

// Adds one write of the output file; call it once per write, in order.
void AddListingWrite(ListingWriter& writer, const char* data, int length);

// Closes the listing; false when any of its writes failed.
bool CloseListing(ListingWriter& writer);

// The listing's name for an output file: the output name followed by ".idx".
std::string ListingPathFor(const std::string& outputPath);

// The end-of-block text of a profile section (NszEnd, escapes decoded, its default when absent).
std::string ProfileBlockEnd(const char* profilePath, const char* sectionName);

struct ListingEntry {
  long long offset;  // of the write in the output file
  long long length;  // bytes written
  WriteKind kind;    // text block or binary record
};

struct Listing {
  std::string blockEnd = "\r\n";     // as the listing states it
  std::vector<ListingEntry> entries; // every write in order
};

// Reads a listing; false with `error` set ("line 3: ...") when it is not one.
bool ReadListing(const std::string& path, Listing& listing, std::string& error);

}  // namespace usipost::cli
