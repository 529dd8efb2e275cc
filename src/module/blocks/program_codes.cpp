// The "p" codes: the program number word P, the program end word p0 and the extents px, py, pz
// of the toolpath, layer, job or material; every other selector of the name, file and date codes
// goes to name_codes.cpp.
#include "module/blocks/code_handlers.h"
#include "module/blocks/word_append.h"

namespace usipost {
namespace {

// The box of an extents code: "0" toolpath, "1" layer, "2" job, "3" material; null otherwise.
const ExtentForms* SelectExtent(const ExportContext& ctx, char selector) {
  switch (selector) {
    case '0': return &ctx.extents.toolpathBox;
    case '1': return &ctx.extents.layerBox;
    case '2': return &ctx.extents.jobBox;
    case '3': return &ctx.extents.materialBox;
    default: return nullptr;
  }
}

// "p" axis box value: value "M" the maximum, "s" the size, anything else the minimum, always in
// machine units and signed by BoxSign. Without a box selector only the "p" is consumed, and the
// axis letter then runs as an axis code.
void ExtentCode(ExportContext& ctx, BlockCursor& cur, int axis) {
  const ExtentForms* extent = SelectExtent(ctx, CodeChar(cur, 2));
  if (!extent) {
    cur.pos += 1;
    cur.afterFirst = 1;
    return;
  }
  const char value = CodeChar(cur, 3);
  cur.pos += value == '\0' ? 3 : 4;
  double v = extent->machine.v[axis];
  if (value == 'M') v = extent->machine.v[3 + axis];
  if (value == 's') v = extent->machineSize[axis];
  AppendBareReal(cur, ctx.settings.Box[axis], v * ctx.settings.BoxSign[axis]);
  cur.afterFirst = 1;
}

}  // namespace

void ProgramCode(ExportContext& ctx, BlockCursor& cur) {
  const char selector = CodeChar(cur, 1);
  if (selector == 'x' || selector == 'y' || selector == 'z') {
    ExtentCode(ctx, cur, selector - 'x');
    return;
  }
  if (selector == '0') {
    cur.pos += 2;
    AppendIntWord(cur, ctx.settings.Pend, ctx.counters.programNumber);
  } else if (!RunNameCode(ctx, cur, selector)) {
    cur.pos += 1;
    AppendIntWord(cur, ctx.settings.P, ctx.counters.programNumber);
  }
  cur.afterFirst = 1;
}

}  // namespace usipost
