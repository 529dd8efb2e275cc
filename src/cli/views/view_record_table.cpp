// Packing the record table of the 3D view, block by block.
#include "cli/views/view_record_table.h"

#include <bit>
#include <algorithm>

#include "module/module_surface.h"

namespace usipost::cli {
namespace {

// Gathers the program's records into columns and packs them block by block into a deflate stream.
// AddTableRecord appends one value to each per-record column, and when kRecordBlock records are
// in, PackBlock writes and empties them, so the columns' memory stays bounded. The codes and runs
// are not in the stream; they stay in the table to be read after the end. StartRecordTable must
// come first, and FinishRecordTable last, to pack the partly filled block. Most columns are copied
// straight from memory, hence the byte order required here.
static_assert(std::endian::native == std::endian::little, "the page reads little-endian columns");

constexpr int kCompression = 1;  // the fastest: the columns are made to deflate well

template <typename T>
void PackColumn(PackedStream& s, const std::vector<T>& column) {
  PackBytes(s, column.data(), column.size() * sizeof(T));
  // Three 16-bit codes take 6 bytes and get 2 zeros, so the next column starts at a multiple of 8,
  // as typed arrays over wider values need.
  PackPadding(s, 8);
}

// A block: its record count and centre count, then the columns, each padded to 8 bytes.
void PackBlock(RecordTable& t) {
  const auto n = static_cast<std::uint32_t>(t.code.size());
  // When the total is an exact multiple of the block size, the final call finds nothing and writes
  // no empty block.
  if (n == 0) return;
  // Centres exist only for records flagged kRecordCentre, so their number cannot be told from `n`;
  // each takes two doubles.
  const std::uint32_t head[2] = {n, static_cast<std::uint32_t>(t.centres.size() / 2)};
  PackBytes(t.stream, head, sizeof head);
  PackColumn(t.stream, t.code);
  PackColumn(t.stream, t.flags);
  PackColumn(t.stream, t.gap);
  PackColumn(t.stream, t.length);
  std::vector<std::uint8_t> planes(n);
  for (auto& column : t.bits) {
    for (int byte = 0; byte < 4; ++byte) {
      // Starting from 0 in each block lets a block be decoded without the one before it.
      std::uint32_t before = 0;
      for (std::uint32_t i = 0; i < n; ++i) {
        // Bits 0x3FC00000 after 0x3F800000 differ by 0x00400000, so the four planes get 0, 0, 64
        // and 0. The unsigned subtraction wraps for a step down.
        planes[i] = static_cast<std::uint8_t>((column[i] - before) >> (8 * byte));
        before = column[i];
      }
      PackBytes(t.stream, planes.data(), n);
    }
  }
  PackPadding(t.stream, 8);
  PackColumn(t.stream, t.centres);
  t.code.clear();
  t.flags.clear();
  t.gap.clear();
  t.length.clear();
  for (auto& column : t.bits) column.clear();
  t.centres.clear();
}

std::uint8_t MoveFlags(const PlotMove* move) {
  if (move == nullptr) return 0;
  // Shifted by 5, a feed becomes 64 and an arc 96, leaving the five low flags and the top one
  // free.
  const unsigned kind = move->kind == MoveKind::Rapid ? 1 : move->kind == MoveKind::Feed ? 2 : 3;
  return static_cast<std::uint8_t>(kind << kRecordMoveShift);
}

}  // namespace

void StartRecordTable(RecordTable& t, std::FILE* out) {
  t = RecordTable{};
  StartPackedStream(t.stream, out, kCompression);
}

void AddTableRecord(RecordTable& t, const ProgramItem& item, const ProgramGeometry& g,
                    const PlotMove* move) {
  // `emplace` changes nothing for a code already met; a new one gets the present size of `codes`,
  // the index it takes when pushed on the next line.
  const auto [at, added] = t.codeIndex.emplace(item.code, static_cast<std::uint16_t>(t.codes.size()));
  if (added) t.codes.push_back(item.code);
  // Before the first toolpath the size less one wraps to 4294967295, which marks these records,
  // with pass 0.
  const auto toolpath = static_cast<std::uint32_t>(g.toolpaths.size() - 1);
  const auto pass = static_cast<std::uint32_t>(g.toolpaths.empty() ? 0 : g.toolpaths.back().passes);
  const std::size_t r = t.runs.size();
  // A run is three numbers, so the last two entries are the current toolpath and pass; a new run
  // starts only when either changes.
  if (r == 0 || t.runs[r - 2] != toolpath || t.runs[r - 1] != pass) t.runs.insert(t.runs.end(), {t.count, toolpath, pass});
  const RecordCode* known = FindRecordCode(item.code);
  // A code that is not known counts as a header and so does not claim to set the position.
  const RecordRole role = known != nullptr ? known->role : RecordRole::Header;
  const bool moves = role == RecordRole::Rapid || role == RecordRole::Feed || role == RecordRole::Arc;
  std::uint8_t flags = MoveFlags(move) | (moves ? kRecordSetsPosition : 0);
  if (item.kind == ItemKind::TextRecord) flags |= kRecordTextForm;
  if (!item.guess.empty()) flags |= kRecordGuessed;
  if (item.passStart) flags |= kRecordPassStart;
  if (item.hasCentre) {
    flags |= kRecordCentre | (item.clockwise ? kRecordClockwise : 0);
    t.centres.insert(t.centres.end(), {item.centre[0], item.centre[1]});
  }
  t.code.push_back(at->second);
  t.flags.push_back(flags);
  // With the last record ending at 120, one at 124 has gap 4. The minimum makes the gap 0 for a
  // record that starts before that end, where the difference would be negative.
  t.gap.push_back(static_cast<std::uint32_t>(item.offset - std::min(item.offset, t.end)));
  t.length.push_back(static_cast<std::uint32_t>(item.length));
  for (int i = 0; i < 3; ++i) t.bits[i].push_back(std::bit_cast<std::uint32_t>(item.values[i]));
  t.end = item.offset + item.length;
  if (++t.count % kRecordBlock == 0) PackBlock(t);
}

bool FinishRecordTable(RecordTable& t) {
  PackBlock(t);
  return FinishPackedStream(t.stream);
}

}  // namespace usipost::cli
