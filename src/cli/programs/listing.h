// The write listing of an output file: the host sees every write the module makes, so beside each
// output it can keep an exact index of them (offset, length and kind of each write) in a small
// text file, FILE.idx. The decode command reads it to split the program without guessing.
//
// Format (docs/listing-format.md):
//   usipost-listing 2
//   block-end \r\n
//   0 14 text
//   14 13 record pass
//   27 13 record centre 60 75 ccw
// Version 2 adds what the host knows beyond the bytes: where a depth pass begins and the centre
// of each arc record; version 1 listings (no notes) still read.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace usipost::cli {

inline constexpr char kListingHeader[] = "usipost-listing 2";
inline constexpr char kListingHeaderVersion1[] = "usipost-listing 1";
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

// What the host knows about the coming writes beyond their bytes, from what it served the
// module: the export fills it, the listing writer notes it on the write it concerns.
struct ListingNotes {
  bool passPending = false;   // a toolpath was rewound: the next move record starts a depth pass
  bool centreKnown = false;   // the path record served last is an arc whose centre maps exactly
  double centre[2] = {0, 0};  // that centre, X and Y in machine units
  bool mirrored = false;      // the machine frame mirrors the host's: arcs turn the other way
};

struct ListingWriter {
  std::FILE* file = nullptr;  // the open listing
  long long offset = 0;       // bytes of the output file written so far
  std::string blockEnd;       // the profile's end-of-block text (NszEnd)
  bool failed = false;        // a write of the listing failed
};

// Creates the listing at `path` for an output whose blocks end with `blockEnd`.
bool OpenListing(ListingWriter& writer, const std::string& path, std::string_view blockEnd);

// Adds one write of the output file; call it once per write, in order. A move record takes the
// pending pass start of `notes` (and clears it), an arc record the centre known.
void AddListingWrite(ListingWriter& writer, const char* data, int length, ListingNotes& notes);

// Closes the listing; false when any of its writes failed.
bool CloseListing(ListingWriter& writer);

// The listing's name for an output file: the output name followed by ".idx".
std::string ListingPathFor(const std::string& outputPath);

// The end-of-block text of a profile section (NszEnd, escapes decoded, its default when absent).
std::string ProfileBlockEnd(const char* profilePath, const char* sectionName);

struct ListingEntry {
  long long offset = 0;          // of the write in the output file
  long long length = 0;          // bytes written
  WriteKind kind = WriteKind::Text;  // text block or binary record
  bool passStart = false;        // the first move of a depth pass
  bool hasCentre = false;        // an arc record whose centre the host knew
  double centre[2] = {0, 0};     // that centre, X and Y in machine units
  bool clockwise = false;        // its sense in the machine frame (top view, Y up)
};

// Reads a listing one write at a time, so that a program of any size is split in bounded memory.
// Its lines are taken from a buffer of a few hundred kilobytes, read a buffer at a time.
struct ListingReader {
  std::FILE* file = nullptr;         // the open listing
  std::string path;                  // for messages
  std::string blockEnd = "\r\n";     // from its block-end line
  bool notes = false;                // version 2
  int lineNumber = 0;                // of the line read last
  std::vector<char> buffer;          // bytes read and not yet taken: [next, end)
  std::size_t next = 0, end = 0;
  bool again = false;                // the line read last is to be read once more
  std::size_t lineStart = 0, lineLength = 0;  // that line in the buffer
  std::vector<std::string_view> words;        // of the line read last
};

// Opens a listing and reads its header and block end; false with `error` when it is not one.
bool OpenListingReader(ListingReader& reader, const std::string& path, std::string& error);

// The next write: 1 with `entry` filled, 0 at the end, -1 with `error` on a line that is none.
int NextListingEntry(ListingReader& reader, ListingEntry& entry, std::string& error);

void CloseListingReader(ListingReader& reader);

}  // namespace usipost::cli
