// The record codes of the machine program: the code of each record the module writes, named
// once, and the table of all codes with a short name, a meaning and what each of their three
// values holds, which the listings, the decoder and the plot read.
#pragma once

#include <cstdint>

namespace usipost {

// The code byte of each machine record.
inline constexpr std::uint8_t kHeaderStartRecord = 0;      // toolpath header start
inline constexpr std::uint8_t kHeaderExtentsRecord = 1;    // header: extents minimum, then maximum
inline constexpr std::uint8_t kHeaderExtentsMaxRecord = 2; // header: extents maximum
inline constexpr std::uint8_t kHeaderDepthsRecord = 3;     // header: deepest Z and clearance height
inline constexpr std::uint8_t kHeaderToolRecord = 4;       // header: tool number
inline constexpr std::uint8_t kRapidRecord = 10;           // rapid traverse at the clearance height
inline constexpr std::uint8_t kFeedRecord = 20;            // feed move; the plunge after a rapid
inline constexpr std::uint8_t kArcRecord = 30;             // arc, first direction
inline constexpr std::uint8_t kArcOtherRecord = 40;        // arc, second direction
inline constexpr std::uint8_t kToolTableStartRecord = 250; // tool table start
inline constexpr std::uint8_t kToolTableEntryRecord = 251; // tool table entry

// What a record does in the program; the plot draws by this.
enum class RecordRole : unsigned char {
  Header,     // toolpath header data
  Rapid,      // rapid traverse at the clearance height
  Feed,       // feed move (and the plunge that ends a rapid)
  Arc,        // arc to its end point
  ToolTable,  // tool table ahead of a toolpath header
};

struct RecordCode {
  std::uint8_t code;       // the record's first byte
  const char* name;        // one word for tables and JSON
  const char* meaning;     // what the record says
  const char* values[3];   // what its three values hold
  RecordRole role;         // how the plot reads it
};

// The row of `code`, or nullptr for a byte that is no record code.
const RecordCode* FindRecordCode(unsigned code);

// Every code in order, for listings and documentation.
const RecordCode* RecordCodesBegin();
const RecordCode* RecordCodesEnd();

}  // namespace usipost
