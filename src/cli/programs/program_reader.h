// Reading a machine program back: splits the file into its text blocks and 13-byte records,
// either exactly from the write listing the export kept beside it, or by the structure of the
// bytes (a record starts with a record code and holds plausible floats; a text block ends with
// the block end), noting every place where the split had to guess. Text-form records
// ("20 1.500000 -2.250000 0.100000") are recognised in text blocks. The file is read through a
// window of a few MiB and every item handed on as it is found, so any size reads in flat memory.
#pragma once

#include <functional>
#include <string>
#include <string_view>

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
  bool passStart = false;  // the listing notes this move as the first of a depth pass
  bool hasCentre = false;  // the listing notes this arc record's centre
  double centre[2] = {0, 0};  // that centre, X and Y in machine units
  bool clockwise = false;  // the arc's sense about its centre (top view, Y up)
};

// What the split of a program as a whole was; items go to the visitor one at a time.
struct ProgramSplit {
  long long fileBytes = 0;   // size of the program file
  bool fromListing = false;  // split by the write listing
  bool notes = false;        // the listing notes pass starts and arc centres (version 2)
  std::string blockEnd;      // end-of-block text used
  std::string note;          // about the split as a whole (a listing that did not fit)
  long long items = 0;       // items visited
  long long guesses = 0;     // items whose split is not certain
};

// Called once per item in file order; the item is valid during the call only.
using ItemVisitor = std::function<void(const ProgramItem& item, const ProgramSplit& split)>;

// A text block holding a record's text form: optional block number text, the code and three
// values printed with "%f". Fills code, values and prefix.
bool ParseTextRecord(std::string_view text, ProgramItem& item);

// The 13 bytes of a binary record.
void DecodeRecordBytes(const unsigned char* bytes, ProgramItem& item);

// Reads the program at `path` ("-": standard input) in bounded memory, whatever its size, and
// refuses a job file: by `listingPath` when given
// (falling back to the structure, with a note, when the listing does not fit), else by structure
// with `blockEnd`. False with `error` when the file cannot be read; items visited before a read
// error stay visited.
bool ScanProgram(const std::string& path, const std::string& listingPath,
                 std::string_view blockEnd, ProgramSplit& split, const ItemVisitor& visit,
                 std::string& error);

}  // namespace usipost::cli
