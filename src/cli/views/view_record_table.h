// The record table of the 3D view: every record of the program, so that the replay reaches each
// with its decoded line, in blocks of 65536 records column by column, each value as the difference
// of its bits from the record before split into its four bytes (alike columns deflate well).
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "cli/views/program_plot.h"
#include "cli/views/view_packing.h"

namespace usipost::cli {

// A record's flags in the table.
enum RecordFlag : std::uint8_t {
  kRecordTextForm = 1,       // written in text form
  kRecordGuessed = 2,        // its split is a guess
  kRecordPassStart = 4,      // the listing notes a depth pass beginning here
  kRecordCentre = 8,         // the listing notes its arc centre
  kRecordClockwise = 16,     // that arc is clockwise
  kRecordMoveShift = 5,      // two bits: the move it drew, 1 rapid, 2 feed, 3 arc; 0 none
  kRecordSetsPosition = 128  // its values are where the tool is after it
};

constexpr std::uint32_t kRecordBlock = 65536;

struct RecordTable {
  PackedStream stream;
  std::vector<unsigned> codes;                    // the codes met, in order of first use
  std::map<unsigned, std::uint16_t> codeIndex;    // code to its index in `codes`
  std::vector<std::uint32_t> runs;                // record, toolpath, pass + 1 (0: before one)
  std::uint32_t count = 0;                        // records added
  long long end = 0;                              // file offset after the last record
  // The block being filled.
  std::vector<std::uint16_t> code;
  std::vector<std::uint8_t> flags;
  std::vector<std::uint32_t> gap, length;         // bytes before the record since the last one
  std::vector<std::uint32_t> bits[3];             // the values' bits
  std::vector<double> centres;                    // x, y of each noted centre
};

// Starts the table, packed into `out` as it fills.
void StartRecordTable(RecordTable& t, std::FILE* out);

// Adds a record as ScanRecordsAndMoves hands it on.
void AddTableRecord(RecordTable& t, const ProgramItem& item, const ProgramGeometry& g,
                    const PlotMove* move);

// Packs the last block and ends the stream; false when writing failed.
bool FinishRecordTable(RecordTable& t);

}  // namespace usipost::cli
