// The template interpreter's frame: one left-to-right pass over the template through a 256-entry
// dispatch table. The frame's own rows (end of text, quoted literals, escapes, "^", "@", the
// numbering codes and block breaks) join the word-code rows; any other character is copied. Each
// finished block is closed by NszEnd, written with one host call and counted.
#include "blocks/template_interpreter.h"


#include <array>
#include <cstring>

#include "blocks/template_text.h"
#include "blocks/word_codes.h"
#include "blocks/word_format.h"
#include "context/counters.h"
#include "driver/host_message_senders.h"
#include "driver/messages.h"
#include "driver/output_files.h"

namespace usipost {
namespace {

// --- The end of a block ---

void StartNumberedBlock(ExportContext& ctx, BlockCursor& cur) {
  CursorAppendInt(cur, ctx.Nszf, ctx.blockNumber);
  cur.numberLength = cur.length;
  cur.afterFirst = cur.length > 0 ? 1 : 0;
}

// Writes the block closed by NszEnd and counts it; a block holding nothing besides its number
// is dropped without using up its number. 0 when the expansion must stop.
int EndBlock(ExportContext& ctx, BlockCursor& cur) {
  if (cur.length <= cur.numberLength) return 1;
  CursorAppendText(cur, ctx.NszEnd);
  if (cur.overflow != 0) return 0;
  if (TenoWriteFileOut(ctx.fileOut, cur.block, cur.length) == 0) {
    ReportWriteFailure(ctx, cur.block);
    cur.writeFailed = 1;
    cur.ended = 1;
    return 0;
  }
  CountWrite(ctx);
  return 1;
}

// A block that does not fit the buffer is refused whole, so no cut block reaches the machine.
void RefuseLongBlock(ExportContext& ctx) {
  ReportMessage(ctx, 1,
                "Block too long: more than %d characters in program %d, block %d of the file "
                "not written",
                kBlockBufferSize - 1, ctx.programNumber, ctx.blocksInFile + 1);
}

// Ends the current block and starts the next one, with or without its number.
void BreakBlock(ExportContext& ctx, BlockCursor& cur, bool numbered) {
  cur.afterFirst = 0;
  if (EndBlock(ctx, cur) == 0) return;
  cur.length = 0;
  cur.block[0] = '\0';
  cur.numberLength = 0;
  if (numbered) StartNumberedBlock(ctx, cur);
}

// --- The frame's rows ---

void EndOfText(ExportContext& ctx, BlockCursor& cur) {
  EndBlock(ctx, cur);
  cur.ended = 1;
}

using DispatchTable = std::array<CodeHandler, 256>;
const DispatchTable& Dispatch();

// A run of ordinary characters is copied in one go, up to the next character that means
// something: text records are almost nothing else. A run that does not fit marks the block
// overflowed, which refuses it whole.
void OrdinaryCharacter(ExportContext&, BlockCursor& cur) {
  const DispatchTable& dispatch = Dispatch();
  const char* run = cur.text + cur.pos;
  int n = 1;
  while (dispatch[static_cast<unsigned char>(run[n])] == OrdinaryCharacter) ++n;
  cur.pos += n;
  cur.afterFirst = 1;
  if (n >= CursorSpace(cur)) {
    cur.overflow = 1;
    return;
  }
  std::memcpy(CursorEnd(cur), run, static_cast<std::size_t>(n));
  cur.length += n;
  cur.block[cur.length] = '\0';
}

void QuotedLiteral(ExportContext&, BlockCursor& cur) {
  ++cur.pos;
  int produced = 0;
  cur.pos += ReadQuotedLiteral(CursorEnd(cur), CursorSpace(cur), cur.text + cur.pos, &produced,
                               &cur.overflow);
  if (produced > 0) {
    cur.length += produced;
    cur.afterFirst = 1;
  }
}

void Escape(ExportContext&, BlockCursor& cur) {
  ++cur.pos;
  char decoded;
  int produced = 0;
  cur.pos += DecodeTemplateEscape(&decoded, cur.text + cur.pos, &produced);
  if (produced > 0) {
    CursorAppendChar(cur, decoded);
    cur.afterFirst = 1;
  }
}

// "^" ends a code where the next character would otherwise extend it; it prints nothing.
void Separator(ExportContext&, BlockCursor& cur) { ++cur.pos; }

// "@" and a character: slot 0 to 9 (characters below "0" select 0, above "9" select 9).
void VariableSlot(ExportContext& ctx, BlockCursor& cur) {
  ++cur.pos;
  const unsigned char c = static_cast<unsigned char>(cur.text[cur.pos]);
  if (c == '\0') return;
  ++cur.pos;
  const int d = c < '0' ? 0 : (c > '9' ? 9 : c - '0');
  const VarSlot& slot = ctx.varSlots[d];
  CursorCommit(cur, FormatBareReal(CursorEnd(cur), CursorSpace(cur), slot.format, slot.avp,
                                   slot.av0, slot.value * slot.multiplier));
  cur.afterFirst = 1;
}

// The printing numbering codes: "n" and a selector print a counter with its format.
struct NumberingCode {
  char selector;                       // character after "n"
  int ExportContext::*counter;         // value printed
  char (ExportContext::*format)[20];   // its profile format; null prints "%d"
  int ExportContext::*addend;          // added to the printed value; null adds nothing
  int stepAfter;                       // added to the counter after printing
};
constexpr NumberingCode kNumberingCodes[] = {
    {'0', &ExportContext::blockNumber, nullptr, nullptr, 0},                     // block number
    {'1', &ExportContext::blocksInFile, nullptr, nullptr, 0},                    // blocks written
    {'2', &ExportContext::FreeNo, &ExportContext::NfreeIncrszf, nullptr, 1},     // counter, step
    {'3', &ExportContext::FreeNo, &ExportContext::Nfreeszf, nullptr, 0},         // counter
    {'4', &ExportContext::FreeN1o, &ExportContext::N1freeIncrszf, nullptr, 1},   // second, step
    {'5', &ExportContext::FreeN1o, &ExportContext::N1freeszf, nullptr, 0},       // second
    {'e', &ExportContext::blockNumber, &ExportContext::Neszf, &ExportContext::endBlockCount, 0},
};

// "n": a numbering code, "n!" an unnumbered block break, anything else a numbered break that
// leaves the next character to be interpreted.
void Numbering(ExportContext& ctx, BlockCursor& cur) {
  const char selector = cur.text[cur.pos + 1];
  for (const NumberingCode& code : kNumberingCodes) {
    if (code.selector != selector) continue;
    cur.pos += 2;
    const int addend = code.addend != nullptr ? ctx.*code.addend : 0;
    const int value = WrappingAdd(ctx.*code.counter, addend);
    CursorAppendInt(cur, code.format != nullptr ? ctx.*code.format : "%d", value);
    ctx.*code.counter = WrappingAdd(ctx.*code.counter, code.stepAfter);
    cur.afterFirst = 1;
    return;
  }
  if (selector == '!') {
    cur.pos += 2;
    BreakBlock(ctx, cur, false);
    return;
  }
  cur.pos += 1;
  BreakBlock(ctx, cur, true);
}

constexpr TemplateCode kFrameCodes[] = {
    {'\0', EndOfText},     // end of the template: the last block ends
    {'"', QuotedLiteral},  // quoted literal up to the closing quote
    {'\\', Escape},        // one escaped character
    {'^', Separator},      // ends a code, prints nothing
    {'@', VariableSlot},   // variable slot 0 to 9
    {'n', Numbering},      // numbering codes and block breaks
};

// Ordinary characters everywhere, then the word codes, then the frame's rows, which no word code
// may replace.
DispatchTable BuildDispatchTable() {
  DispatchTable table;
  table.fill(OrdinaryCharacter);
  for (int i = 0; i < kWordCodeCount; ++i) {
    if (kWordCodes[i].handler != nullptr) {
      table[static_cast<unsigned char>(kWordCodes[i].letter)] = kWordCodes[i].handler;
    }
  }
  for (const TemplateCode& row : kFrameCodes) {
    table[static_cast<unsigned char>(row.letter)] = row.handler;
  }
  return table;
}

const DispatchTable& Dispatch() {
  static const DispatchTable table = BuildDispatchTable();
  return table;
}

}  // namespace

int ExpandTemplate(ExportContext& ctx, const char* text) {
  const DispatchTable& dispatch = Dispatch();
  BlockCursor cur;
  cur.text = text != nullptr ? text : "";
  cur.pos = 0;
  cur.block[0] = '\0';
  cur.length = 0;
  cur.numberLength = 0;
  cur.afterFirst = 0;
  cur.overflow = 0;
  cur.ended = 0;
  cur.writeFailed = 0;
  if (ctx.NwithBl != 0) StartNumberedBlock(ctx, cur);
  for (;;) {
    dispatch[static_cast<unsigned char>(cur.text[cur.pos])](ctx, cur);
    if (cur.overflow != 0) {
      RefuseLongBlock(ctx);
      return 0;
    }
    if (cur.ended != 0) return cur.writeFailed != 0 ? 0 : 1;
  }
}

}  // namespace usipost
