// The parameters of a program: numbered #1..#5399 (#1..#30 local to a subroutine call), named
// locals #<x> (of the call) and globals #<_x>, and the values the machine state answers for
// (position, modes, offsets) through a hook. Assignments of a line are held until the line has
// been read, so that every read of the line sees the values from before it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace usipost::gcode {

inline constexpr int kParameterCount = 5400;  // #0..#5399; #0 is never set
inline constexpr int kLocalParameters = 30;   // #1..#30 belong to the call
// Read-only numbered parameters from here on (#5400 tool, #5420.. position) come from the hook.
inline constexpr int kFirstReadOnlyParameter = 5400;

// The values of one call of a subroutine (or of the main program).
struct ParameterFrame {
  double local[kLocalParameters + 1] = {};                 // #1..#30 (index 0 unused)
  std::vector<std::pair<std::string, double>> named;     // #<x>, few per call
};

// Answers the parameters the machine state holds (#5400.., #<_x>, #<_metric>, ...): true with
// *value set when it knows `number` (0 when `name` is asked) or `name` (lower case, no blanks).
struct ParameterHook {
  const void* context = nullptr;
  bool (*number)(const void* context, int number, double* value) = nullptr;
  bool (*name)(const void* context, std::string_view name, double* value) = nullptr;
};

// An assignment of the line, applied when the line has been read.
struct PendingAssignment {
  int number;        // > 0: a numbered parameter
  std::string name;  // otherwise the name (lower case, no blanks)
  double value;
};

struct ParameterStore {
  double numbered[kParameterCount] = {};  // globals #31..#5399 (#1..#30 live in the frames)
  std::unordered_map<std::string, double> globals;  // #<_x>
  std::vector<ParameterFrame> frames = std::vector<ParameterFrame>(1);  // [0]: the main program
  std::vector<PendingAssignment> pending;
  ParameterHook hook;
};

// A parameter name as the language compares it: lower case, blanks removed.
std::string NormalName(std::string_view name);
inline bool IsGlobalName(std::string_view normalName) {
  return !normalName.empty() && normalName[0] == '_';
}

// Numbered reads: an unset parameter reads 0. False when `number` is outside #0..#5399 and the
// hook does not know it.
bool ReadNumbered(const ParameterStore& store, int number, double* value);
// Named reads: false when the parameter is not set (the caller names it in its error).
bool ReadNamed(const ParameterStore& store, std::string_view normalName, double* value);
bool NamedExists(const ParameterStore& store, std::string_view normalName);

// Sets at once (the machine writing offsets, a call passing its arguments). Numbered writes of
// the read-only range are refused (false).
bool WriteNumbered(ParameterStore& store, int number, double value);
void WriteNamed(ParameterStore& store, std::string_view normalName, double value);

// Holds an assignment of the line being read; false for a read-only parameter.
bool AssignLater(ParameterStore& store, int number, std::string_view normalName, double value);
// Applies the held assignments in the order the line gave them.
void ApplyPending(ParameterStore& store);

// A call's frame: #1..#30 from its arguments, no named locals. Returning drops it.
void EnterCall(ParameterStore& store, const double* arguments, int count);
void LeaveCall(ParameterStore& store);
inline int CallDepth(const ParameterStore& store) {
  return static_cast<int>(store.frames.size()) - 1;
}

}  // namespace usipost::gcode
