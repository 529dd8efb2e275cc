// Machine records on their way out: the 13 binary bytes through the raw write (the per-record
// path, kept free of formatting and lookups), or with VarAv09 the text "%d %f %f %f" expanded as
// one block; a record whose floats are not all finite is refused before either form is made;
// and the tool-table records 250 and 251 that can open a toolpath header.
#include "module/blocks/machine_record.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "module/blocks/fixed_format.h"
#include "module/blocks/record_codes.h"
#include "module/blocks/template_interpreter.h"
#include "module/context/toolpath_name.h"
#include "module/output/host_message_senders.h"
#include "module/output/output_file.h"

namespace usipost {
namespace {

// A record that would carry an infinity or a not-a-number (also a finite double beyond the
// float's range) is refused like a failed write: the machine would take the value as a target.
// The message names the toolpath, the first such axis and the value as computed.
[[gnu::cold, gnu::noinline]] int RefuseNonFiniteRecord(ExportContext& ctx, const MachineRecord& rec,
                                                      const float v[3]) {
  int axis = 0;
  while (axis < 2 && std::isfinite(v[axis])) ++axis;
  const ToolpathName name = FetchToolpathName(ctx, kToolpathNameSize, "PCR NO DEFINED");
  ReportRecordOutOfRange(ctx, name.text, axis, rec.values[axis], rec.code);
  return 0;
}

// "%u %f %f %f" printed by printf (values of more than the fixed texts' digits).
void PrintRecordTextSlowly(std::uint8_t code, const float v[3], char* text, int size) {
  int length = std::snprintf(text, size, "%u", static_cast<unsigned>(code));
  for (int i = 0; i < 3; ++i) {
    length += std::snprintf(text + length, size - length, " %f", static_cast<double>(v[i]));
  }
}

// "%u %f %f %f" of the code and the three values, assembled from the fixed texts when each has
// one (the text stays far inside the block buffer), else printed by printf.
void PrintRecordText(std::uint8_t code, const float v[3], char* text, int size) {
  char fixed[3][kFixedTextSize];
  int lengths[3];
  for (int i = 0; i < 3; ++i) {
    lengths[i] = FormatFixed(fixed[i], static_cast<double>(v[i]), 6);
    if (lengths[i] < 0) return PrintRecordTextSlowly(code, v, text, size);
  }
  static_assert(kBlockBufferSize >= 4 + 3 * kFixedTextSize, "a record text fits the block");
  int n = 0;
  if (code >= 100) text[n++] = static_cast<char>('0' + code / 100);
  if (code >= 10) text[n++] = static_cast<char>('0' + code / 10 % 10);
  text[n++] = static_cast<char>('0' + code % 10);
  for (int i = 0; i < 3; ++i) {
    text[n++] = ' ';
    std::memcpy(text + n, fixed[i], lengths[i]);
    n += lengths[i];
  }
  text[n] = '\0';
}

// The text form: one block (the code and three floats take 47 characters at most).
int WriteRecordText(ExportContext& ctx, std::uint8_t code, const float v[3]) {
  char text[kBlockBufferSize];
  PrintRecordText(code, v, text, sizeof text);
  return ExpandTemplate(ctx, text);
}

}  // namespace

void EncodeMachineRecord(const MachineRecord& rec, unsigned char bytes[kMachineRecordSize]) {
  float v[3];
  NarrowValues(rec, v);
  EncodeNarrowed(rec.code, v, bytes);
}

int WriteRecordRefusedOrText(ExportContext& ctx, const MachineRecord& rec, const float v[3]) {
  if (!AllFinite(v)) return RefuseNonFiniteRecord(ctx, rec, v);
  return WriteRecordText(ctx, rec.code, v);
}

int WriteToolTable(ExportContext& ctx) {
  if (ctx.settings.VarAv08 == 0) return 1;
  const int count =
      ctx.tool.toolTableCount < kToolTableSize ? ctx.tool.toolTableCount : kToolTableSize;
  const MachineRecord start{kToolTableStartRecord,
                            {static_cast<double>(ctx.tool.toolTableCount), 0, 0}};
  if (WriteMachineRecord(ctx, start) == 0) return 0;
  for (int i = 0; i < count; ++i) {
    const ToolTableEntry& e = ctx.tool.toolTable[i];
    const MachineRecord entry{kToolTableEntryRecord,
                              {e.depth * 1000.0, e.dim * 1000.0, e.angle * 2.0}};
    if (WriteMachineRecord(ctx, entry) == 0) return 0;
  }
  return 1;
}

}  // namespace usipost
