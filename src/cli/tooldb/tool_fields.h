// The members of the tool record that the module uses, one row each: the table that names the
// tool database's columns, the keys of the tool file and the lines of `usipost tools show`.
// The ten copies and the profile steps have tables of their own in the database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "module/host/host_api.h"

namespace usipost::cli {

enum class ToolFieldType {
  Integer,  // int32
  Real,     // double
  Text64,   // char[64], not necessarily NUL-terminated
};

struct ToolField {
  const char* name;  // column and key, snake case of the record member
  ToolFieldType type;
  std::size_t offset;   // of the member in TOutil
  const char* meaning;  // one line for people
};

inline constexpr ToolField kToolFields[] = {
    {"kind", ToolFieldType::Integer, offsetof(TOutil, kind), "1 flat, 2 ball, 3 vee, 4 bull nose"},
    {"dim0", ToolFieldType::Real, offsetof(TOutil, dim0), "diameter"},
    {"angle1", ToolFieldType::Real, offsetof(TOutil, angle1), "included angle of a vee, radians"},
    {"dim2", ToolFieldType::Real, offsetof(TOutil, dim2),
     "tip diameter (vee), corner radius (bull)"},
    {"dim3", ToolFieldType::Real, offsetof(TOutil, dim3), "length"},
    {"reference", ToolFieldType::Text64, offsetof(TOutil, reference), "maker's reference"},
    {"supplier", ToolFieldType::Text64, offsetof(TOutil, supplier), "supplier"},
    {"max_cut_depth", ToolFieldType::Real, offsetof(TOutil, maxCutDepth),
     "deepest cut of one pass"},
    {"feed_cut", ToolFieldType::Real, offsetof(TOutil, feedCut), "cutting feed F0"},
    {"feed_fast", ToolFieldType::Real, offsetof(TOutil, feedFast), "fast feed F3"},
    {"feed_min", ToolFieldType::Real, offsetof(TOutil, feedMin), "lowest computed feed"},
    {"feed_max", ToolFieldType::Real, offsetof(TOutil, feedMax), "highest computed feed"},
    {"feed_second", ToolFieldType::Real, offsetof(TOutil, feedSecond), "second feed F1"},
    {"feed_plunge", ToolFieldType::Real, offsetof(TOutil, feedPlunge), "plunge feed F2"},
    {"speed_nominal", ToolFieldType::Real, offsetof(TOutil, speedNominal), "spindle speed"},
    {"speed_min", ToolFieldType::Real, offsetof(TOutil, speedMin), "lowest computed speed"},
    {"speed_max", ToolFieldType::Real, offsetof(TOutil, speedMax), "highest computed speed"},
    {"cutting_speed", ToolFieldType::Real, offsetof(TOutil, cuttingSpeed), "surface speed"},
    {"teeth", ToolFieldType::Integer, offsetof(TOutil, teeth), "number of teeth"},
    {"feed_per_tooth", ToolFieldType::Real, offsetof(TOutil, feedPerTooth),
     "feed per tooth and revolution"},
};

inline constexpr std::size_t kToolFieldCount = sizeof kToolFields / sizeof kToolFields[0];
inline constexpr int kToolCopies = 10;
inline constexpr int kToolSteps = 20;

// Kinds by name, for the tool file and the listings.
struct ToolKindName {
  int kind;
  const char* name;
};
inline constexpr ToolKindName kToolKindNames[] = {
    {1, "flat"}, {2, "ball"}, {3, "vee"}, {4, "bull"}};

inline std::size_t ToolFieldSize(const ToolField& f) {
  return f.type == ToolFieldType::Integer ? 4 : f.type == ToolFieldType::Real ? 8 : 64;
}

inline long long ToolInteger(const TOutil& t, const ToolField& f) {
  std::int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&t) + f.offset, sizeof v);
  return v;
}

inline double ToolReal(const TOutil& t, const ToolField& f) {
  double v;
  std::memcpy(&v, reinterpret_cast<const char*>(&t) + f.offset, sizeof v);
  return v;
}

// The text up to its first NUL, at most 64 characters.
inline std::string ToolText(const TOutil& t, const ToolField& f) {
  const char* at = reinterpret_cast<const char*>(&t) + f.offset;
  std::size_t n = 0;
  while (n < 64 && at[n] != '\0') ++n;
  return std::string(at, n);
}

inline void SetToolInteger(TOutil& t, const ToolField& f, long long value) {
  std::int32_t v = static_cast<std::int32_t>(value);
  std::memcpy(reinterpret_cast<char*>(&t) + f.offset, &v, sizeof v);
}

inline void SetToolReal(TOutil& t, const ToolField& f, double value) {
  std::memcpy(reinterpret_cast<char*>(&t) + f.offset, &value, sizeof value);
}

// Stores at most 64 bytes, the rest of the member zero.
inline void SetToolText(TOutil& t, const ToolField& f, std::string_view text) {
  char* at = reinterpret_cast<char*>(&t) + f.offset;
  std::memset(at, 0, 64);
  std::memcpy(at, text.data(), text.size() < 64 ? text.size() : 64);
}

// A record with no data: zero everywhere and no copy (copyT and copyD -1).
inline TOutil EmptyTool() {
  TOutil t;
  std::memset(&t, 0, sizeof t);
  for (int i = 0; i < kToolCopies; ++i) t.copyT[i] = t.copyD[i] = -1;
  return t;
}

}  // namespace usipost::cli
