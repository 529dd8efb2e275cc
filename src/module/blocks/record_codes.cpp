// The table of machine record codes: every code the module writes, with its values. Looked up only
// by the commands that read programs back, never on the per-record path.
#include "module/blocks/record_codes.h"

#include <iterator>

namespace usipost {
namespace {

// Rows stand in ascending code order and no code appears twice, so the first match is the only
// one. Names do repeat: 30 and 40 are both "arc" with the same role, so only the code tells the
// two directions apart.
constexpr RecordCode kRecordCodes[] = {
    {kHeaderStartRecord, "start", "toolpath header start", {"0", "0", "0"}, RecordRole::Header},
    {kHeaderExtentsRecord, "extents", "header: extents minimum, then maximum", {"X x 1000", "Y x 1000", "Z x 1000"}, RecordRole::Header},
    {kHeaderExtentsMaxRecord, "extents-max", "header: extents maximum", {"X x 1000", "Y x 1000", "Z x 1000"}, RecordRole::Header},
    {kHeaderDepthsRecord, "depths", "header: deepest Z and clearance height", {"|deepest Z|", "|clearance Z|", "0"}, RecordRole::Header},
    {kHeaderToolRecord, "tool", "header: tool number", {"tool number", "0", "0"}, RecordRole::Header},
    {kRapidRecord, "rapid", "rapid traverse at the clearance height", {"X", "Y", "clearance Z"}, RecordRole::Rapid},
    {kFeedRecord, "feed", "feed move (also the plunge ending a rapid)", {"X", "Y", "Z"}, RecordRole::Feed},
    {kArcRecord, "arc", "arc to its end point (first direction)", {"X", "Y", "Z"}, RecordRole::Arc},
    {kArcOtherRecord, "arc", "arc to its end point (second direction)", {"X", "Y", "Z"}, RecordRole::Arc},
    {kToolTableStartRecord, "tool-table", "tool table start", {"entries", "0", "0"}, RecordRole::ToolTable},
    {kToolTableEntryRecord, "tool-entry", "tool table entry", {"depth x 1000", "dim x 1000", "angle x 2"}, RecordRole::ToolTable},
};

}  // namespace

// Takes the code as unsigned and compares it unnarrowed: 266 finds nothing, where a cast to a byte
// would turn it into 10, a rapid.
const RecordCode* FindRecordCode(unsigned code) {
  for (const RecordCode& row : kRecordCodes) {
    // The loop variable must stay a reference, since the returned pointer has to point into the
    // static table and not at a local copy.
    if (row.code == code) return &row;
  }
  return nullptr;
}

const RecordCode* RecordCodesBegin() { return std::begin(kRecordCodes); }
// One past the last row, code 251: a bound for loops, not to be dereferenced.
const RecordCode* RecordCodesEnd() { return std::end(kRecordCodes); }

}  // namespace usipost
