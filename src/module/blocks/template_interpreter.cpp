// The template interpreter's frame: one left-to-right pass over the template through a 256-entry
// dispatch table. The frame's own rows (end of text, quoted literals, escapes, "^", "@", the
// numbering codes and block breaks) join the word-code rows; any other character is copied. Each
// finished block is closed by NszEnd, written with one host call and counted.
#include "module/blocks/template_interpreter.h"

#include <array>
#include <cstring>

#include "module/blocks/template_text.h"
#include "module/blocks/code_reference.h"
#include "module/blocks/word_format.h"
#include "module/context/counters.h"
#include "module/output/host_message_senders.h"
#include "module/output/output_file.h"

namespace usipost {
namespace {

// --- The end of a block ---

void StartNumberedBlock(ExportContext& ctx, BlockCursor& cur) {
  CursorAppendInt(cur, ctx.settings.Nszf, ctx.counters.blockNumber);
  cur.numberLength = cur.length;
  cur.afterFirst = cur.length > 0 ? 1 : 0;
}

// Writes the block closed by NszEnd through the raw write, which counts it; a block holding nothing
// besides its number is dropped without using up its number. 0 when the expansion must stop.
int EndBlock(ExportContext& ctx, BlockCursor& cur) {
  if (cur.length <= cur.numberLength) return 1;
  CursorAppendText(cur, ctx.settings.NszEnd);
  if (cur.overflow != 0) return 0;
  if (WriteOutput(ctx, cur.block, cur.length) == 0) {
    cur.writeFailed = 1;
    cur.ended = 1;
    return 0;
  }
  return 1;
}

// A block that does not fit the buffer is refused whole, so no cut block reaches the machine.
void RefuseLongBlock(ExportContext& ctx) {
  ReportBlockTooLong(ctx, kBlockBufferSize - 1, ctx.counters.programNumber,
                     ctx.counters.blocksInFile + 1);
}

// A block with a word whose value is not finite is refused whole, like one too long.
void RefuseNonFiniteWord(ExportContext& ctx, double value) {
  ReportWordNotFinite(ctx, value, ctx.counters.programNumber, ctx.counters.blocksInFile + 1);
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
  const VarSlot& slot = ctx.derived.varSlots[d];
  if (!CursorTakesValue(cur, slot.value * slot.multiplier)) return;
  CursorCommit(cur, FormatBareReal(CursorEnd(cur), CursorSpace(cur), slot.format, slot.avp,
                                   slot.av0, slot.value * slot.multiplier));
  cur.afterFirst = 1;
}

// The printing numbering codes: "n" and a selector print a counter with its format.
struct NumberingCode {
  char selector;                       // character after "n"
  int BlockCounters::*counter;         // value printed
  char (Settings::*format)[20];        // its profile format; null prints "%d"
  int Settings::*addend;               // added to the printed value; null adds nothing
  int stepAfter;                       // added to the counter after printing
};
constexpr NumberingCode kNumberingCodes[] = {
    {'0', &BlockCounters::blockNumber, nullptr, nullptr, 0},            // block number
    {'1', &BlockCounters::blocksInFile, nullptr, nullptr, 0},           // blocks written
    {'2', &BlockCounters::FreeNo, &Settings::NfreeIncrszf, nullptr, 1},  // counter, step
    {'3', &BlockCounters::FreeNo, &Settings::Nfreeszf, nullptr, 0},      // counter
    {'4', &BlockCounters::FreeN1o, &Settings::N1freeIncrszf, nullptr, 1},  // second, step
    {'5', &BlockCounters::FreeN1o, &Settings::N1freeszf, nullptr, 0},      // second
    {'e', &BlockCounters::blockNumber, &Settings::Neszf, &Settings::endBlockCount, 0},
};

// "n": a numbering code, "n!" an unnumbered block break, anything else a numbered break that
// leaves the next character to be interpreted.
void Numbering(ExportContext& ctx, BlockCursor& cur) {
  const char selector = cur.text[cur.pos + 1];
  for (const NumberingCode& code : kNumberingCodes) {
    if (code.selector != selector) continue;
    cur.pos += 2;
    int& counter = ctx.counters.*code.counter;
    const int addend = code.addend != nullptr ? ctx.settings.*code.addend : 0;
    const int value = WrappingAdd(counter, addend);
    CursorAppendInt(cur, code.format != nullptr ? ctx.settings.*code.format : "%d", value);
    counter = WrappingAdd(counter, code.stepAfter);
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

// A code letter of the interpreter's own, and the handler entered on it.
struct FrameCode {
  char letter;
  CodeHandler handler;
};

constexpr FrameCode kFrameCodes[] = {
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
  for (int c = 1; c < 256; ++c) {
    if (CodeHandler handler = WordCodeHandler(static_cast<char>(c))) table[c] = handler;
  }
  for (const FrameCode& row : kFrameCodes) {
    table[static_cast<unsigned char>(row.letter)] = row.handler;
  }
  return table;
}

const DispatchTable& Dispatch() {
  static const DispatchTable table = BuildDispatchTable();
  return table;
}

// The one pass over a template; `numbered` opens the first block with its number.
int Expand(ExportContext& ctx, const char* text, bool numbered) {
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
  cur.nonFinite = 0;
  cur.nonFiniteValue = 0.0;
  if (numbered) StartNumberedBlock(ctx, cur);
  for (;;) {
    dispatch[static_cast<unsigned char>(cur.text[cur.pos])](ctx, cur);
    if (cur.overflow != 0) {
      RefuseLongBlock(ctx);
      return 0;
    }
    if (cur.nonFinite != 0) {
      RefuseNonFiniteWord(ctx, cur.nonFiniteValue);
      return 0;
    }
    if (cur.ended != 0) return cur.writeFailed != 0 ? 0 : 1;
  }
}

}  // namespace

int ExpandTemplate(ExportContext& ctx, const char* text) {
  return Expand(ctx, text, ctx.settings.NwithBl != 0);
}

int ExpandListLine(ExportContext& ctx, const char* text) { return Expand(ctx, text, false); }

}  // namespace usipost
