// The parameter store: numbered parameters in one array (#1..#30 in the frame of the call),
// named ones in the call's frame or among the globals, held assignments applied at the end of
// the line, and the hook for the values the machine state answers.
#include "gcode/parameters.h"

namespace usipost::gcode {

// Only ASCII letters are folded, whatever the locale, and blanks inside the name go too: "_Tool X"
// becomes "_toolx".
std::string NormalName(std::string_view name) {
  std::string normal;
  normal.reserve(name.size());
  for (char c : name) {
    if (c == ' ' || c == '\t') continue;
    normal.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return normal;
}

bool ReadNumbered(const ParameterStore& store, int number, double* value) {
  // This check keeps the index below inside `numbered`. #0 passes it and reads numbered[0], which
  // WriteNumbered never sets, so it gives 0.
  if (number >= kFirstReadOnlyParameter || number < 0) {
    return store.hook.number != nullptr && store.hook.number(store.hook.context, number, value);
  }
  if (number >= 1 && number <= kLocalParameters) {
    *value = store.frames.back().local[number];
  } else {
    *value = store.numbered[number];
  }
  return true;
}

namespace {

// The pointer goes into the frame's vector, so it holds only until a name is added to that frame.
const double* FindLocal(const ParameterFrame& frame, std::string_view name) {
  for (const auto& [n, v] : frame.named) {
    if (n == name) return &v;
  }
  return nullptr;
}

}  // namespace

bool ReadNamed(const ParameterStore& store, std::string_view normalName, double* value) {
  // A local is looked up in the innermost frame alone: a subroutine does not see its caller's
  // named locals.
  if (!IsGlobalName(normalName)) {
    const double* v = FindLocal(store.frames.back(), normalName);
    if (v != nullptr) *value = *v;
    return v != nullptr;
  }
  // The hook is asked before the map, so the machine state's value wins over a stored global of
  // the same name.
  if (store.hook.name != nullptr && store.hook.name(store.hook.context, normalName, value)) {
    return true;
  }
  const auto it = store.globals.find(std::string(normalName));
  if (it == store.globals.end()) return false;
  *value = it->second;
  return true;
}

bool NamedExists(const ParameterStore& store, std::string_view normalName) {
  double unused;
  return ReadNamed(store, normalName, &unused);
}

bool WriteNumbered(ParameterStore& store, int number, double value) {
  if (number < 1 || number >= kFirstReadOnlyParameter) return false;
  if (number <= kLocalParameters) {
    store.frames.back().local[number] = value;
  } else {
    store.numbered[number] = value;
  }
  return true;
}

void WriteNamed(ParameterStore& store, std::string_view normalName, double value) {
  if (IsGlobalName(normalName)) {
    store.globals[std::string(normalName)] = value;
    return;
  }
  ParameterFrame& frame = store.frames.back();
  for (auto& [n, v] : frame.named) {
    if (n == normalName) {
      v = value;
      return;
    }
  }
  frame.named.emplace_back(std::string(normalName), value);
}

// Number 0 means the assignment is by name. Refusals must happen here, because ApplyPending
// ignores the result of WriteNumbered.
bool AssignLater(ParameterStore& store, int number, std::string_view normalName, double value) {
  if (number != 0 && (number < 1 || number >= kFirstReadOnlyParameter)) return false;
  if (number == 0) {
    if (normalName.empty()) return false;
    double unused;
    // A name the machine state answers (#<_x>) cannot be set by the program.
    if (store.hook.name != nullptr && store.hook.name(store.hook.context, normalName, &unused)) {
      return false;
    }
  }
  store.pending.push_back({number, std::string(normalName), value});
  return true;
}

// Later assignments win: #1=2 #1=3 leaves 3. Locals go to the frame on top at this moment, so this
// must run before the line's own call or return changes the frames.
void ApplyPending(ParameterStore& store) {
  for (const PendingAssignment& a : store.pending) {
    if (a.number > 0) {
      WriteNumbered(store, a.number, a.value);
    } else {
      WriteNamed(store, a.name, a.value);
    }
  }
  store.pending.clear();
}

// `arguments` must not point into a frame of the store, since adding a frame can move the others.
void EnterCall(ParameterStore& store, const double* arguments, int count) {
  store.frames.emplace_back();
  ParameterFrame& frame = store.frames.back();
  // arguments[0] becomes #1. Arguments past the 30th are dropped, and locals without one stay 0.
  for (int i = 0; i < count && i < kLocalParameters; ++i) frame.local[i + 1] = arguments[i];
}

void LeaveCall(ParameterStore& store) {
  // The main program's frame is never dropped, as the reads and writes use frames.back()
  // unchecked.
  if (store.frames.size() > 1) store.frames.pop_back();
}

}  // namespace usipost::gcode
