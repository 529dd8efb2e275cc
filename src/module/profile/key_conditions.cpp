// The table of key conditions: each condition's test, its text and the keys that decide it, so the
// loader, the key listing and the profile check read one and the same rule.
#include "module/profile/key_conditions.h"

#include <iterator>

namespace usipost {
namespace {

using enum KeyCondition;

constexpr KeyConditionRow kKeyConditions[] = {
    {Always, "always", [](const ExportContext&) { return true; }, {nullptr, nullptr}, false},
    {RotaryAxis,
     "TypeAxe = 2",
     [](const ExportContext& c) { return c.settings.TypeAxe == 2; },
     {"TypeAxe", nullptr},
     false},
    {CylDirect,
     "TypeAxe = 2 and CylDir = 1",
     [](const ExportContext& c) { return c.settings.TypeAxe == 2 && c.derived.cylDirOn != 0; },
     {"TypeAxe", "CylDir"},
     false},
    {AxisMatrix,
     "MatAxeNo = 0 or 1",
     [](const ExportContext& c) { return c.derived.matAxeOn != 0; },
     {"MatAxeNo", nullptr},
     false},
    {CylWrap,
     "TypeAxe = 2 and CylAxeCart not 1",
     [](const ExportContext& c) { return c.derived.cylWrapOn != 0; },
     {"TypeAxe", "CylAxeCart"},
     false},
    {CylModuloOn,
     "wrapping on and CylModulo > 0",
     [](const ExportContext& c) { return c.derived.cylWrapOn != 0 && c.settings.CylModulo > 0.0; },
     {"CylModulo", nullptr},
     true},
    {VtaNotForced,
     "MASTERVTA = 0",
     [](const ExportContext& c) { return c.settings.MASTERVTA == 0; },
     {"MASTERVTA", nullptr},
     false},
    {FilePerJob,
     "TyUs = 2",
     [](const ExportContext& c) { return c.settings.TyUs == 2; },
     {"TyUs", nullptr},
     false},
    {FilePerLayer,
     "TyUs = 1",
     [](const ExportContext& c) { return c.settings.TyUs == 1; },
     {"TyUs", nullptr},
     false},
    {FilePerToolpath,
     "TyUs = 0",
     [](const ExportContext& c) { return c.settings.TyUs == 0; },
     {"TyUs", nullptr},
     false},
};

// Each row stands at its condition's place, so that a condition finds its row by index.
constexpr bool RowsInEnumOrder() {
  for (std::size_t i = 0; i < std::size(kKeyConditions); ++i) {
    if (static_cast<std::size_t>(kKeyConditions[i].condition) != i) return false;
  }
  return true;
}
static_assert(RowsInEnumOrder(), "one row per condition, in the enum's order");
static_assert(std::size(kKeyConditions) == static_cast<std::size_t>(FilePerToolpath) + 1);

}  // namespace

const KeyConditionRow& KeyConditionOf(KeyCondition condition) {
  return kKeyConditions[static_cast<std::size_t>(condition)];
}

}  // namespace usipost
