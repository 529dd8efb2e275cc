// The conditions under which a profile key is read: one row each with its test on what the keys
// before it set, its text for listings and the keys whose values decide it.
#pragma once

#include "module/context/export_context.h"

namespace usipost {

// When a key is read; a key not read leaves its destination as the context defaults set it.
enum class KeyCondition : unsigned char {
  Always,
  RotaryAxis,      // TypeAxe is 2
  CylDirect,       // rotary axis with CylDir 1 (cylDirOn)
  AxisMatrix,      // MatAxeNo is 0 or 1 (matAxeOn)
  CylWrap,         // the rotary axis wraps flat paths (cylWrapOn)
  CylModuloOn,     // wrapping with a positive CylModulo
  VtaNotForced,    // MASTERVTA is 0
  FilePerJob,      // TyUs 2
  FilePerLayer,    // TyUs 1
  FilePerToolpath, // TyUs 0
};

inline constexpr int kMaxDecidingKeys = 2;

struct KeyConditionRow {
  KeyCondition condition;                      // the row's condition, rows in enum order
  const char* text;                            // for listings: "TypeAxe = 2"
  bool (*holds)(const ExportContext& ctx);     // whether a key with the condition is read
  const char* decidingKeys[kMaxDecidingKeys];  // keys whose values decide it; nullptr ends them
  bool unreadShown;  // a deciding key that was not read shows so, instead of its default
};

// The row of a condition.
const KeyConditionRow& KeyConditionOf(KeyCondition condition);

// Whether a key with this condition is read, given what the keys before it set.
inline bool KeyConditionHolds(const ExportContext& ctx, KeyCondition condition) {
  return KeyConditionOf(condition).holds(ctx);
}

// "always", "TypeAxe = 2", ...
inline const char* KeyConditionText(KeyCondition condition) {
  return KeyConditionOf(condition).text;
}

}  // namespace usipost
