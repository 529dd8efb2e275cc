// The axis codes x, y, z (position, changed-only "!", increment "0", previous position "d", the
// Z levels z1, z2, z3 with "|" for the absolute value, the modulo display of the rotary axis)
// and the arc-centre codes i, j, k (centre, changed-only "!", relative "0").
#include <cmath>

#include "module/blocks/code_handlers.h"
#include "module/blocks/word_append.h"
#include "module/context/increment_grid.h"

namespace usipost {
namespace {

// A modulo position at or below this reads as zero: the quantizer leaves the marker 0.000001
// when the rotary axis reaches a whole turn moving negatively.
constexpr double kModuloZeroLimit = 0.000002;

// The position an axis word prints: the machine position, or for the rotary axis its modulo
// form signed by the direction of its last change.
double AxisPosition(const ExportContext& ctx, int axis) {
  if (axis > 1 || ctx.derived.moduloAxis != axis) return ctx.modal.machinePos[axis];
  const double m = ctx.modal.moduloPos[axis];
  if (m <= kModuloZeroLimit && ctx.modal.rotaryDirection == -1.0 &&
      ctx.settings.CylMinusModuloZeroIsValModulo) {
    return -ctx.settings.CylModulo;
  }
  return ctx.modal.rotaryDirection == 1.0 ? m : -m;
}

// The Z levels of "z1" (clearance), "z2" (deepest Z of the toolpath) and "z3" (ZG), in machine
// units. ZG is quantized on a copy: the profile value itself stays as read.
double ZLevel(const ExportContext& ctx, char selector) {
  if (selector == '1') return ctx.derived.clearanceZ;
  if (selector == '2') return ctx.tool.deepestZMachine;
  double zg = ctx.settings.ZG;
  return QuantizeValue(&zg, ctx.settings.XyzVTM[2], ctx.settings.XyzMTI[2]);
}

void AxisCode(ExportContext& ctx, BlockCursor& cur, int axis) {
  const WordFormat& word = ctx.settings.Xyz[axis];
  int next = 1;
  const bool changedOnly = CodeChar(cur, next) == '!';
  if (changedOnly) ++next;
  const bool printChange = !changedOnly || ctx.modal.axisChanged[axis];
  const char variant = CodeChar(cur, next);
  if (variant == '0') {
    cur.pos += next + 1;
    if (printChange) AppendRealWord(cur, word, ctx.modal.machineDelta[axis]);
  } else if (variant == 'd') {
    cur.pos += next + 1;
    AppendRealWord(cur, word, ctx.modal.machinePos[axis] - ctx.modal.machineDelta[axis]);
  } else if (axis == 2 && variant >= '1' && variant <= '3') {
    double z = ZLevel(ctx, variant);
    int consumed = next + 1;
    if (CodeChar(cur, consumed) == '|') {
      z = std::fabs(z);
      ++consumed;
    }
    cur.pos += consumed;
    AppendBareReal(cur, word, z);
  } else {
    cur.pos += next;
    if (printChange) AppendRealWord(cur, word, AxisPosition(ctx, axis));
  }
  // A word suppressed by "!" still counts as an item of the block.
  cur.afterFirst = 1;
}

void CentreCode(ExportContext& ctx, BlockCursor& cur, int axis) {
  const WordFormat& word = ctx.settings.Ijk[axis];
  int next = 1;
  const bool changedOnly = CodeChar(cur, next) == '!';
  if (changedOnly) ++next;
  if (CodeChar(cur, next) == '0') {
    cur.pos += next + 1;
    if (!changedOnly || ctx.modal.centreRel[axis] != 0.0) {
      AppendRealWord(cur, word, ctx.modal.centreRel[axis]);
    }
  } else {
    cur.pos += next;
    if (!changedOnly || ctx.modal.centreChanged[axis]) {
      AppendRealWord(cur, word, ctx.modal.centrePos[axis]);
    }
  }
  cur.afterFirst = 1;
}

}  // namespace

void AxisXCode(ExportContext& ctx, BlockCursor& cur) { AxisCode(ctx, cur, 0); }
void AxisYCode(ExportContext& ctx, BlockCursor& cur) { AxisCode(ctx, cur, 1); }
void AxisZCode(ExportContext& ctx, BlockCursor& cur) { AxisCode(ctx, cur, 2); }
void CentreICode(ExportContext& ctx, BlockCursor& cur) { CentreCode(ctx, cur, 0); }
void CentreJCode(ExportContext& ctx, BlockCursor& cur) { CentreCode(ctx, cur, 1); }
void CentreKCode(ExportContext& ctx, BlockCursor& cur) { CentreCode(ctx, cur, 2); }

}  // namespace usipost
