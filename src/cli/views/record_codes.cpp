// The table of machine record codes: every code the module writes, with its values.
#include "cli/views/record_codes.h"

#include <iterator>

namespace usipost::cli {
namespace {

// Codes are unique and ascending, but names are not: 30 and 40 are both "arc", so look rows up by
// code. A scaled value holds the product, so 1500 under "X x 1000" means X = 1.5.
constexpr RecordCode kRecordCodes[] = {
    {0, "start", "toolpath header start", {"0", "0", "0"}, RecordRole::Header},
    {1, "extents", "header: extents minimum, then maximum", {"X x 1000", "Y x 1000", "Z x 1000"}, RecordRole::Header},
    {2, "extents-max", "header: extents maximum", {"X x 1000", "Y x 1000", "Z x 1000"}, RecordRole::Header},
    {3, "depths", "header: deepest Z and clearance height", {"|deepest Z|", "|clearance Z|", "0"}, RecordRole::Header},
    {4, "tool", "header: tool number", {"tool number", "0", "0"}, RecordRole::Header},
    {10, "rapid", "rapid traverse at the clearance height", {"X", "Y", "clearance Z"}, RecordRole::Rapid},
    {20, "feed", "feed move (also the plunge ending a rapid)", {"X", "Y", "Z"}, RecordRole::Feed},
    {30, "arc", "arc to its end point (first direction)", {"X", "Y", "Z"}, RecordRole::Arc},
    {40, "arc", "arc to its end point (second direction)", {"X", "Y", "Z"}, RecordRole::Arc},
    {250, "tool-table", "tool table start", {"entries", "0", "0"}, RecordRole::ToolTable},
    {251, "tool-entry", "tool table entry", {"depth x 1000", "dim x 1000", "angle x 2"}, RecordRole::ToolTable},
};

}  // namespace

// The argument is wider than the stored byte and is compared unnarrowed, so 276 finds nothing
// instead of wrapping round to 20. The pointer leads into the constant table: it stays valid for
// the whole run and must not be freed.
const RecordCode* FindRecordCode(unsigned code) {
  for (const RecordCode& row : kRecordCodes) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// Begin and end form a half-open range; the end pointer must not be dereferenced.
const RecordCode* RecordCodesBegin() { return std::begin(kRecordCodes); }
const RecordCode* RecordCodesEnd() { return std::end(kRecordCodes); }

}  // namespace usipost::cli
