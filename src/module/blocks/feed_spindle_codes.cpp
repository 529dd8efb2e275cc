// The feed codes f, f0 to f4, the spindle codes s, s1, s0 (spindle stop) with the "?" mark, the
// G word g, the corrector word d and the dwell word h. A word suppressed by its "?" mark
// consumes its characters and leaves afterFirst as it was: it is no item of the block.
#include "module/blocks/code_handlers.h"
#include "module/blocks/word_append.h"

namespace usipost {
namespace {

// Reads the "?" mark after the code letter; returns the offset of the character after it.
int ReadConditionalMark(const BlockCursor& cur, bool* conditional) {
  *conditional = CodeChar(cur, 1) == '?';
  return *conditional ? 2 : 1;
}

}  // namespace

void FeedCode(ExportContext& ctx, BlockCursor& cur) {
  const char selector = CodeChar(cur, 1);
  if (selector >= '0' && selector <= '4') {
    cur.pos += 2;
    AppendRealWord(cur, ctx.settings.F, ctx.tool.toolFeeds[selector - '0'].machine);
  } else {
    cur.pos += 1;
    AppendRealWord(cur, ctx.settings.F, ctx.derived.initialFeed);
  }
  cur.afterFirst = 1;
}

void SpindleCode(ExportContext& ctx, BlockCursor& cur) {
  bool conditional = false;
  int next = ReadConditionalMark(cur, &conditional);
  const char variant = CodeChar(cur, next);
  if (variant == '0' || variant == '1') ++next;
  cur.pos += next;
  if (conditional && !ctx.settings.Sset) return;
  if (variant == '0') {
    AppendPrefixWord(cur, ctx.settings.SstopSz0, ctx.settings.SstopSz1);
  } else {
    AppendRealWord(cur, ctx.settings.S, ctx.tool.spindleMachine);
  }
  cur.afterFirst = 1;
}

void GWordCode(ExportContext& ctx, BlockCursor& cur) {
  cur.pos += 1;
  // Only four G texts exist; any other Gini prints no G word.
  if (ctx.settings.Gini >= 0 && ctx.settings.Gini < 4) {
    AppendPrefixWord(cur, ctx.settings.Gsz0[ctx.settings.Gini],
                     ctx.settings.Gsz1[ctx.settings.Gini]);
  }
  cur.afterFirst = 1;
}

void CorrectorCode(ExportContext& ctx, BlockCursor& cur) {
  bool conditional = false;
  cur.pos += ReadConditionalMark(cur, &conditional);
  if (conditional && !ctx.settings.Tset) return;
  AppendIntWord(cur, ctx.settings.D, ctx.tool.correctorNumber);
  cur.afterFirst = 1;
}

void DwellCode(ExportContext& ctx, BlockCursor& cur) {
  bool conditional = false;
  cur.pos += ReadConditionalMark(cur, &conditional);
  if (conditional && !ctx.tool.Hset) return;
  AppendRealWord(cur, ctx.settings.H, ctx.tool.dwellValue * ctx.settings.Hmult);
  cur.afterFirst = 1;
}

}  // namespace usipost
