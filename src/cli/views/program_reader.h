// Reading a machine program back: splits the file into its text blocks and 13-byte records,
// either exactly from the write listing the export kept beside it, or by the structure of the
// bytes (a record starts with a record code and holds plausible floats; a text block ends with
// the block end), noting every place where the split had to guess. Text-form records
// ("20 1.500000 -2.250000 0.100000") are recognised in text blocks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/publishing/listing.h"

namespace usipost::cli {

enum class ItemKind {
  Text,        // a text block
  Record,      // a binary record
  TextRecord,  // a record written in its text form
  Unknown,     // bytes that are neither
};

const char* ItemKindName(ItemKind kind);

struct ProgramItem {
  long long offset = 0;    // first byte in the file
  long long length = 0;    // bytes, the block end included
  ItemKind kind = ItemKind::Text;
  std::string text;        // a text block without its block end; raw bytes of Unknown
  std::string prefix;      // text before a text-form record (its block number)
  unsigned code = 0;       // Record, TextRecord
  float values[3] = {0, 0, 0};  // Record, TextRecord
  std::string guess;       // why the split is not certain here; empty when it is
};

struct Program {
  std::vector<ProgramItem> items;
  bool fromListing = false;  // split by the write listing
  std::string blockEnd;      // end-of-block text used
  std::string note;          // about the split as a whole (a listing that did not fit)
  int Guesses() const;
};

// Splits by structure.
Program SplitByStructure(std::string_view bytes, std::string_view blockEnd);

// Splits by a listing; false with `error` when the listing does not describe these bytes.
bool SplitByListing(std::string_view bytes, const Listing& listing, Program& program,
                    std::string& error);

// A text block holding a record's text form: optional block number text, the code and three
// values printed with "%f". Fills code, values and prefix.
bool ParseTextRecord(std::string_view text, ProgramItem& item);

// The 13 bytes of a binary record.
void DecodeRecordBytes(const unsigned char* bytes, ProgramItem& item);

// Reads a whole file ("-": standard input); false with `error` set.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Reads the program at `path` (refusing a job file): by `listingPath` when given (falling back to the structure, with
// a note, when the listing does not fit), else by structure with `blockEnd`.
bool ReadProgram(const std::string& path, const std::string& listingPath,
                 std::string_view blockEnd, Program& program, std::string& error);

}  // namespace usipost::cli
