// The profile keys as data: one row per key with its reader, capacity, default, destination in
// ExportContext, the condition under which it is read, what is derived right after it, the kind
// of printf format it holds, and its meaning. The loader, the key listing and the documentation
// all read these two tables; adding a key is adding a row.
#pragma once

#include <cstddef>
#include <span>

#include "module/context/export_context.h"
#include "module/profile/key_conditions.h"

namespace usipost {

// How a key is read and stored.
enum class KeyKind : unsigned char {
  Int,         // integer, stored as read
  Flag,        // integer, stored as 1 when non-zero, else 0
  Real,        // real
  Text,        // string, escapes decoded
  TextList,    // quoted list of strings, escapes decoded per item
  IntList,     // integer list, stored as read
  FlagList,    // integer list, each item stored as 0 or 1
  RealList,    // real list
  BlockLines,  // numbered list: count key plus lines named prefix0, prefix1, ...
};

// Where a number default comes from.
enum class KeyDefault : unsigned char {
  Fixed,     // the row's defaults
  TyDriAF,   // AF by TyDri
  TyDriAVM,  // AVM by TyDri
  TyDriVTA,  // VTA by TyDri
  TyDriZ,    // last item (Z) of XyzIni, XyzUp and XyzTch by TyDri
};

// What is derived right after a key's slot in the reading order.
enum class KeyAction : unsigned char {
  None,
  ClampTyUs,          // TyUs outside 0..2 becomes 0
  RotaryMode,         // cylWrapOn = (TypeAxe == 2); cylDirOn = 0
  CylAxeIndices,      // cylAngleIndex / cylAxisIndex from CylAxe
  CylDirMode,         // cylDirOn = (CylDir == 1)
  CylDirInterExact,   // CylDirInter = (value == 1)
  CylAxeCartOff,      // CylAxeCart 1 turns the wrapping off
  AxisMatrixMode,     // matAxeOn and matAxeMode from MatAxeNo
  ModuloAxis,         // CylModulo kept only when wrapping and positive; moduloAxis; flag cleared
  ForceVta,           // MASTERVTA non-zero sets VTA
  SpindleFactor,      // StoMac recomputed when SmMin is non-zero
  FillEmptyFormats,   // each empty item of the list becomes "%.3f"
  VarSlot8Flag,       // variable slot 8 keeps trailing zeros as VarAv08 says
  VarSlot9Flag,       // variable slot 9 keeps trailing zeros as VarAv09 says
};

// The printf format a text key holds, checked once after loading.
enum class KeyFormat : unsigned char {
  None,     // not a printf format (prefix, suffix, block line)
  Real,     // one double argument
  Integer,  // one int argument
};

// What values a real key may hold; every other value is refused as the profile is read. A value
// that is not a number is refused by every class.
enum class KeyRange : unsigned char {
  None,        // not a real key
  Finite,      // any finite real
  Measure,     // a coordinate, scale, offset or cylinder setting: finite, within the float's range
  LowerLimit,  // a lower limit: finite, or -inf for none
  UpperLimit,  // an upper limit: finite, or +inf for none
  Travel,      // lower limits of X, Y, Z, then upper limits of X, Y, Z
};

inline constexpr int kKeyNameSize = 32;    // longest key name plus its terminator
inline constexpr int kMaxKeyItems = 6;     // largest number list (DimMachine)

struct ProfileKey {
  char name[kKeyNameSize];      // the key as written in the profile; count key of a block list
  KeyKind kind;                 // reader and storage
  int capacity;                 // characters kept per text: string, list item or block line
  int count;                    // items of a list; most lines of a block list; 1 otherwise
  std::size_t offset;           // destination: byte offset of item 0 in ExportContext
  std::size_t stride;           // bytes from one list item to the next
  double defaults[kMaxKeyItems];  // default of a number, or of each item of a number list
  const char* text;             // string default (escape codes allowed); block list line prefix
  KeyDefault defaultRule;       // fixed defaults or chosen by TyDri
  KeyCondition condition;       // when the key is read
  KeyAction action;             // what is derived right after the key
  KeyFormat format;             // printf format checked after loading
  KeyRange range;               // values a real key may hold
  const char* meaning;          // one line for the key listing and the documentation
};

// The two tables, each in reading order: the process keys (file organisation, rotary axis,
// matrix, arcs, Z levels, positions, M functions, dwell, tool steps, extents, free counters)
// are read first, then the word and block keys.
std::span<const ProfileKey> ProcessKeys();
std::span<const ProfileKey> WordKeys();

// The row of the key `name` in either table, matched without regard to case; nullptr if none.
// (A line key of a block list, such as HeadPcrSz3, has no row of its own.)
const ProfileKey* FindProfileKey(const char* name);

// The destination of item `item` of a key (a list item, a block list for BlockLines).
void* KeyDestination(ExportContext& ctx, const ProfileKey& key, int item);
const void* KeyDestination(const ExportContext& ctx, const ProfileKey& key, int item);

// The default a TyDri-dependent key takes for the TyDri value read (AF, AVM, VTA, start Z).
double TyDriDefault(KeyDefault rule, int tyDri);

// Short texts for listings: "integer", "flag", ...
const char* KeyKindName(KeyKind kind);

// Whether item `item` of a key of class `range` may hold `value`.
bool KeyValueInRange(KeyRange range, int item, double value);

// "finite", "within float range", "finite or -inf (none)", ... for listings.
const char* KeyRangeText(KeyRange range);

}  // namespace usipost
