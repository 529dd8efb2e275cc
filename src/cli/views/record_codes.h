// The record codes of the machine program as data: one row per code with a short name, its
// meaning and what each of its three values holds. The decode and plot commands read this table.
#pragma once

#include <cstdint>

namespace usipost::cli {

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

}  // namespace usipost::cli
