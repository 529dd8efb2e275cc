// The M function codes: "m" n prints the set form of M function n, "m?" n the form that its
// profile state Mset<n> chooses; "m1" is the cut pressure, printed with its profile format.
#include "module/blocks/code_handlers.h"
#include "module/blocks/template_text.h"
#include "module/blocks/word_append.h"

namespace usipost {

void MFunctionCode(ExportContext& ctx, BlockCursor& cur) {
  const char next = CodeChar(cur, 1);
  if (next == '1') {
    cur.pos += 2;
    CursorAppendDouble(cur, ctx.settings.CutPressSzf, ctx.settings.CutPress);
    cur.afterFirst = 1;
    return;
  }
  const bool byState = next == '?';
  const int numberAt = byState ? 2 : 1;
  int consumed = 0;
  int n = ReadTemplateInteger(cur.text + cur.pos + numberAt, &consumed);
  cur.pos += numberAt + consumed;
  if (n < 0 || n >= kMFunctionCount) n = 0;
  if (!byState || ctx.settings.Mset[n] == 1) {
    AppendIntWord(cur, ctx.settings.M[n], n);
  } else if (ctx.settings.Mset[n] == 0) {
    AppendIntWord(cur, ctx.settings.MN[n], n);
  }
  // Any other state prints nothing, yet the code is an item of the block.
  cur.afterFirst = 1;
}

}  // namespace usipost
