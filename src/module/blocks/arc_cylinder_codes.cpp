// The arc angle code a (with a0, a1 and the curve angle ac), the radius code r and the cylinder
// codes c, c0 to c7 that print the rotary-axis settings of the profile.
#include <cmath>

#include "module/blocks/code_handlers.h"
#include "module/blocks/word_append.h"
#include "module/context/increment_grid.h"

namespace usipost {
namespace {

// Nothing in the export computes the angles of "a0", "a1" or the curve angle of "ac": they
// print zero through the arc-angle and curve-angle formats, so a template that names them still
// gets a well-formed word.
constexpr double kUncomputedAngle = 0.0;

// A cylinder setting holding this value is absent and prints nothing.
constexpr double kCylinderUnset = -19562306.0;

// The cylinder values of "c0" to "c7": a setting and the factor applied before the marker test.
struct CylinderValue {
  double Settings::*setting;  // CylD1 ... CylZ2
  double factor;              // 0.5 turns a diameter into a radius
};

const CylinderValue kCylinderValues[] = {
    {&Settings::CylD1, 0.5},  // c0: first section radius (also plain "c")
    {&Settings::CylD1, 1.0},  // c1: first section diameter
    {&Settings::CylP1, 1.0},  // c2: first section axial position
    {&Settings::CylZ1, 1.0},  // c3: first section Z
    {&Settings::CylD2, 0.5},  // c4: second section radius
    {&Settings::CylD2, 1.0},  // c5: second section diameter
    {&Settings::CylP2, 1.0},  // c6: second section axial position
    {&Settings::CylZ2, 1.0},  // c7: second section Z
};

}  // namespace

void AngleCode(ExportContext& ctx, BlockCursor& cur) {
  const char variant = CodeChar(cur, 1);
  if (variant == '0' || variant == '1') {
    cur.pos += 2;
    AppendRealWord(cur, ctx.settings.Ang, kUncomputedAngle);
  } else if (variant == 'c') {
    double angle = kUncomputedAngle;
    int consumed = 2;
    if (CodeChar(cur, 2) == '|') {
      angle = std::fabs(angle);
      ++consumed;
    }
    cur.pos += consumed;
    AppendRealWord(cur, ctx.settings.AngC, angle);
  } else {
    cur.pos += 1;
    AppendRealWord(cur, ctx.settings.Ang, ArcAngleWord(ctx.settings, ctx.modal));
  }
  cur.afterFirst = 1;
}

void RadiusCode(ExportContext& ctx, BlockCursor& cur) {
  cur.pos += 1;
  AppendRealWord(cur, ctx.settings.Ray, ctx.modal.arcRadius);
  cur.afterFirst = 1;
}

void CylinderCode(ExportContext& ctx, BlockCursor& cur) {
  const char selector = CodeChar(cur, 1);
  int index = 0;
  if (selector >= '0' && selector <= '7') {
    index = selector - '0';
    cur.pos += 2;
  } else {
    cur.pos += 1;
  }
  const CylinderValue& row = kCylinderValues[index];
  const double v = ctx.settings.*row.setting * row.factor;
  if (v != kCylinderUnset) AppendBareReal(cur, ctx.settings.CylVar, v * ctx.settings.CylVarMul);
  cur.afterFirst = 1;
}

}  // namespace usipost
