// Control flow and subroutines: O-word subroutines (sub, endsub, return, call), conditions (if,
// elseif, else, endif), loops (while, do, repeat, break, continue) and M98/M99 subprograms. The
// program is never unrolled: the reader is sent back or forward to the line a construct names
// (a jump), or told to pass over lines until the O word that ends what it skips.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "gcode/block_words.h"
#include "gcode/program_state.h"

namespace usipost::gcode {

// Where a line starts: its byte offset and its line number in its file (0: the program, else a
// subroutine file, ControlFlow::files).
struct LinePlace {
  long long offset = 0;
  long long line = 0;
  int file = 0;
};

enum FlowKind { kCallFrame, kWhileFrame, kDoFrame, kRepeatFrame, kIfFrame, kSubprogramFrame };

// An open construct: a call, a loop or a condition.
struct FlowFrame {
  FlowKind kind;
  std::string label;   // the O word's label in normal form
  LinePlace start;     // while: its line; do, repeat: the line after; subprogram: its body
  LinePlace returnTo;  // calls: the line after the call
  long long count = 0;  // repeat: iterations left; subprogram: repeats left
  bool taken = false;   // if: a branch has run (the others are passed over)
};

// What passing over lines is looking for.
enum SkipReason {
  kNotSkipping,
  kSkipBranch,        // a false if or elseif: to the next elseif, else or endif
  kSkipToEndif,       // a branch ran: to the endif
  kSkipLoop,          // a false while or a break: past the loop's end
  kSkipToDoEnd,       // continue in a do: to its closing while, which runs
  kSkipToEndrepeat,   // continue in a repeat: to its endrepeat, which runs
  kSkipDefinition,    // a subroutine defined in the program's flow: past its endsub
  kSkipFindSub,       // a call of a subroutine not yet seen: to its definition
  kSkipFindSubprogram,  // M98 of a program number not yet seen: to its O line
};

// A call waiting for its subroutine to be found.
struct PendingCall {
  std::string label;
  double arguments[kLocalParameters] = {};
  int count = 0;
  LinePlace returnTo;
  LinePlace from;  // the call's line, for the error when the subroutine is nowhere
  int column = 0;
  long long repeats = 1;  // M98 L
  bool subprogram = false;  // M98
  int file = 0;  // the subroutine file looked in (not 0: the subroutine must be there)
};

struct ControlFlow {
  std::vector<FlowFrame> frames;
  std::unordered_map<std::string, LinePlace> subs;         // label: the line after "sub"
  std::unordered_map<std::string, LinePlace> subprograms;  // program number: the line after it
  SkipReason skip = kNotSkipping;
  std::string skipLabel;
  long long skipLine = 0;  // the line whose O word started the skip, and its column
  int skipColumn = 0;
  PendingCall call;
  bool jump = false;  // the reader goes on at `target` (set by the control flow)
  LinePlace target;
  bool rewound = false;  // the search for a subroutine started again from the first line
  int callDepth = 0;
  // Files lines come from: the program's path ("" for a program in memory), then each
  // subroutine file as it is first called; and the folders subroutine files are looked for in.
  std::vector<std::string> files{""};
  std::vector<std::string> folders;
};

// Calls nested deeper than this are taken for a recursion without end.
inline constexpr int kMaxCallDepth = 200;

// Runs the O word of an executed line (words.oword). `here` is the line, `next` the one after.
bool RunOWord(ImportState& state, ControlFlow& flow, const BlockWords& words, LinePlace here,
              LinePlace next);

// While lines are passed over: looks at the line's O word, if any, and ends the skip when it is
// the one looked for. `words` is scratch space.
bool PassOverLine(ImportState& state, ControlFlow& flow, std::string_view line, LinePlace here,
                  LinePlace next, BlockWords& words);

// M98 P.. L..: calls the subprogram O<P>, L times. M99: returns from it, or ends a main
// program (as some posts write it).
bool CallSubprogram(ImportState& state, ControlFlow& flow, const BlockWords& words,
                    LinePlace here, LinePlace next);
bool ReturnFromSubprogram(ImportState& state, ControlFlow& flow, int column);

// At the end of a file: false with state.error filled when lines were still being passed over
// (a construct without its end, a subroutine nowhere defined) or a subroutine file ends inside
// its subroutine. `end` is past the last line. An error in another file than `end.file` names
// that file in state.error.file.
bool FinishFlow(ImportState& state, ControlFlow& flow, LinePlace end);

}  // namespace usipost::gcode
