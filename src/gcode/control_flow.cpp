// The control flow of a program: each O word opens, continues or closes a construct on the
// frame stack, and sends the reader to another line (a jump) or has it pass over lines until the
// O word that ends what is skipped. Subroutines are found where they are defined, before or
// after the call.
#include "gcode/control_flow.h"

#include <cmath>
#include <cstring>

#include "gcode/expressions.h"
#include "gcode/subroutine_files.h"

namespace usipost::gcode {

namespace {

// kKwNone and kKwUnknown are different results: the first is an O word with no keyword, which
// marks a program number, the second a keyword that is not in the table, which RunOWord refuses.
enum Keyword { kKwNone, kKwSub, kKwEndsub, kKwReturn, kKwCall, kKwIf, kKwElseif, kKwElse, kKwEndif,
               kKwWhile, kKwEndwhile, kKwDo, kKwRepeat, kKwEndrepeat, kKwBreak, kKwContinue,
               kKwUnknown };

struct KeywordRow {
  const char* text;
  Keyword keyword;
};

// The texts must stay in lower case: KeywordOf lowers the letters of the program's word, not those
// of the table.
constexpr KeywordRow kKeywords[] = {
    {"sub", kKwSub},         {"endsub", kKwEndsub},       {"return", kKwReturn},
    {"call", kKwCall},       {"if", kKwIf},               {"elseif", kKwElseif},
    {"else", kKwElse},       {"endif", kKwEndif},         {"while", kKwWhile},
    {"endwhile", kKwEndwhile}, {"do", kKwDo},             {"repeat", kKwRepeat},
    {"endrepeat", kKwEndrepeat}, {"break", kKwBreak},     {"continue", kKwContinue},
};

// Folds ASCII capitals one character at a time, so "EndSub" gives kKwEndsub without a copy of the
// text. The lengths are compared first, so "end" does not match "endsub".
Keyword KeywordOf(std::string_view text) {
  if (text.empty()) return kKwNone;
  for (const KeywordRow& row : kKeywords) {
    const std::string_view k(row.text);
    if (k.size() != text.size()) continue;
    bool same = true;
    for (size_t i = 0; i < k.size() && same; ++i) {
      const char c = text[i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == k[i];
    }
    if (same) return row.keyword;
  }
  return kKwUnknown;
}

// "o0100" and "o100" are one label; names compare in lower case without blanks.
std::string NormalLabel(std::string_view label) {
  // The "<" stays in front of the normal name, so a named label can never equal a numeric one.
  if (!label.empty() && label[0] == '<') return "<" + NormalName(label.substr(1));
  std::string digits;
  for (char c : label) {
    // A zero is dropped while no other digit has been kept: "0100" gives "100" and "1001" stays as
    // it is. A label of zeros leaves nothing and becomes "0" below.
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits.push_back(c);
  }
  return digits.empty() ? "0" : digits;
}

std::string Shown(const std::string& label) { return label[0] == '<' ? label : label; }

// `format` must hold exactly one %s, which takes the label. It reaches SetError as a variable, so
// a mismatch is easily missed.
bool Fail(ImportState& state, int column, const char* format, const std::string& label) {
  return SetError(&state.error, column, format, Shown(label).c_str());
}

// The bracketed values after the keyword: a condition, a count, a return value, arguments.
bool Values(ImportState& state, const OWordText& o, double* values, int max, int* count) {
  // The text runs to the end of the line but starts after the keyword; keeping the line's
  // beginning lets an error give its column as t.p - t.begin + 1.
  ExpressionText t{o.lineBegin, o.lineEnd, o.rest, &state.parameters, &state.error};
  *count = 0;
  while (true) {
    while (t.p < t.end && (*t.p == ' ' || *t.p == '\t' || *t.p == '\r')) ++t.p;
    // A comment ends the values just as the line end does, so "o100 call [1] [2] (note)" gives a
    // count of 2.
    if (t.p == t.end || *t.p == '(' || *t.p == ';') return true;
    if (*t.p != '[') {
      return SetError(&state.error, static_cast<int>(t.p - t.begin) + 1,
                      "the O word takes its values in [brackets]");
    }
    // Tested before the next value is read, so that values[max] is never written.
    if (*count == max) {
      return SetError(&state.error, static_cast<int>(t.p - t.begin) + 1,
                      "more than %d values after the O word", max);
    }
    if (!ReadExpression(t, &values[(*count)++])) return false;
  }
}

// The one value a condition, a count or a return needs; `required` when it must be there.
bool OneValue(ImportState& state, const OWordText& o, bool required, double* value, bool* given) {
  int count;
  // With room for one value, a second bracket is refused by Values itself, so the count here is 0
  // or 1.
  double values[1];
  if (!Values(state, o, values, 1, &count)) return false;
  *given = count == 1;
  // An optional value that is left out is no error: the caller gets 0 and `given` false, which
  // Return uses to tell "return" from "return [0]".
  if (required && count == 0) {
    return SetError(&state.error, o.column, "the O word needs its value in [brackets]");
  }
  *value = count == 1 ? values[0] : 0;
  return true;
}

// Sets the flag and the target and nothing more: statements after it still run, and a later call
// replaces the target.
void JumpTo(ControlFlow& flow, LinePlace place) {
  flow.jump = true;
  flow.target = place;
}

// skipLine and skipColumn are not set here, although FinishFlow reports a construct that is never
// closed with them.
void Skip(ControlFlow& flow, SkipReason reason, const std::string& label) {
  flow.skip = reason;
  flow.skipLabel = label;
}

// The pointer holds until the next push or pop on flow.frames.
FlowFrame* Top(ControlFlow& flow) { return flow.frames.empty() ? nullptr : &flow.frames.back(); }

// The innermost frame of `kind` and `label` within the current call; frames above it are
// dropped when `drop` (a break or continue leaves the ifs inside the loop).
FlowFrame* Innermost(ControlFlow& flow, const std::string& label, bool loops, bool drop) {
  for (size_t i = flow.frames.size(); i-- > 0;) {
    FlowFrame& f = flow.frames[i];
    // The search stops at the current call, so a break inside a subroutine cannot reach a loop of
    // its caller that has the same label.
    if (f.kind == kCallFrame || f.kind == kSubprogramFrame) return nullptr;
    const bool loop = f.kind == kWhileFrame || f.kind == kDoFrame || f.kind == kRepeatFrame;
    if (f.label == label && (!loops || loop)) {
      // Shrinking the vector leaves the frames below in place, and the frame found becomes the top
      // one, as BreakOrContinue needs for its pop_back.
      if (drop) flow.frames.resize(i + 1);
      return &flow.frames[i];
    }
  }
  return nullptr;
}

// Pushes the flow frame and the parameter frame together; LeaveSub removes both, so the two stacks
// and callDepth stay in step. With kMaxCallDepth at 200, the 200th nested call is still entered
// and the next one refused, before anything has changed.
bool EnterSub(ImportState& state, ControlFlow& flow, const PendingCall& call, LinePlace body) {
  if (flow.callDepth >= kMaxCallDepth) {
    return SetError(&state.error, call.column,
                    "calls nested more than %d deep: a recursion without end?", kMaxCallDepth);
  }
  ++flow.callDepth;
  // For a subprogram, `body` is also where ReturnFromSubprogram jumps for the next repeat, and
  // `repeats` is the count it runs down.
  FlowFrame frame{call.subprogram ? kSubprogramFrame : kCallFrame, call.label, body,
                  call.returnTo, call.repeats, false};
  flow.frames.push_back(frame);
  if (call.subprogram) {
    // A subprogram shares #1..#30 with its caller but not the caller's named locals.
    double shared[kLocalParameters];  // copied first: the new frame may move the caller's
    std::memcpy(shared, state.parameters.frames.back().local + 1, sizeof shared);
    EnterCall(state.parameters, shared, kLocalParameters);
  } else {
    EnterCall(state.parameters, call.arguments, call.count);
  }
  JumpTo(flow, body);
  return true;
}

// Leaves the innermost call: its loops and conditions end with it.
bool LeaveSub(ImportState& state, ControlFlow& flow, bool subprogram) {
  // Pops whatever loops and conditions are still open above the call, so a return from inside a
  // loop leaves none of them to the caller.
  while (!flow.frames.empty()) {
    // A copy, because pop_back destroys the frame and returnTo is needed after it.
    const FlowFrame f = flow.frames.back();
    flow.frames.pop_back();
    if (f.kind != kCallFrame && f.kind != kSubprogramFrame) continue;
    if (subprogram) {
      double shared[kLocalParameters];
      // The shared parameters must be saved before LeaveCall removes their frame, then written
      // into the caller's, which is the last one by then. That is how a subprogram's changes to
      // them reach its caller.
      std::memcpy(shared, state.parameters.frames.back().local + 1, sizeof shared);
      LeaveCall(state.parameters);
      std::memcpy(state.parameters.frames.back().local + 1, shared, sizeof shared);
    } else {
      LeaveCall(state.parameters);
    }
    --flow.callDepth;
    JumpTo(flow, f.returnTo);
    return true;
  }
  return false;
}

// A subroutine not yet defined: its file, when a search folder holds one, is read from its first
// line for the definition (as the reference does, before the rest of the program); else the
// program is searched.
bool LookInFile(ImportState& state, ControlFlow& flow, const std::string& label, int column) {
  std::string fileName;
  if (!SubroutineFileName(label, column, &fileName, &state.error)) return false;
  const std::string path = FindSubroutineFile(flow.folders, fileName);
  // No file is no error: the search that Call has started goes on through the lines after the
  // call.
  if (path.empty()) return true;
  // Entry 0 of flow.files is the program itself, so the subroutine files start at 1. A path
  // already listed keeps its number, and calling it again does not count towards the limit.
  int file = 1;
  while (file < static_cast<int>(flow.files.size()) && flow.files[file] != path) ++file;
  if (file == static_cast<int>(flow.files.size())) {
    if (file > kMaxSubroutineFiles) {
      return SetError(&state.error, column, "the program calls more than %d subroutine files",
                      kMaxSubroutineFiles);
    }
    flow.files.push_back(path);
  }
  // Marks the search as bound to this file: FinishFlow then reports a missing definition at the
  // file's end instead of searching again.
  flow.call.file = file;
  flow.rewound = true;  // the definition must be in that file
  JumpTo(flow, LinePlace{0, 1, file});
  return true;
}

// The arguments are evaluated at once, while the caller's parameters are in force, and wait in
// flow.call. A known subroutine is entered directly; otherwise the lines are passed over until
// EndSkip meets the definition and enters it with what was stored here.
bool Call(ImportState& state, ControlFlow& flow, const OWordText& o, const std::string& label,
          LinePlace here, LinePlace next) {
  PendingCall& call = flow.call;
  // Clears what an earlier call left, such as its file, repeats or subprogram mark.
  call = PendingCall{};
  call.label = label;
  if (!Values(state, o, call.arguments, kLocalParameters, &call.count)) return false;
  call.returnTo = next;
  call.from = here;
  call.column = o.column;
  const auto found = flow.subs.find(label);
  if (found != flow.subs.end()) return EnterSub(state, flow, call, found->second);
  // Must come before LookInFile, whose jump into a file relies on the search being under way
  // there.
  Skip(flow, kSkipFindSub, label);
  flow.rewound = false;
  return LookInFile(state, flow, label, o.column);
}

bool Return(ImportState& state, ControlFlow& flow, const OWordText& o, const std::string& label) {
  const FlowFrame* sub = nullptr;
  for (size_t i = flow.frames.size(); i-- > 0;) {
    if (flow.frames[i].kind == kCallFrame) {
      sub = &flow.frames[i];
      break;
    }
  }
  // "return" may carry the label of a construct inside the subroutine, as the reference takes it.
  if (sub == nullptr) {
    return Fail(state, o.column, "o%s returns from a subroutine that is not running", label);
  }
  double value;
  bool given;
  // Evaluated before LeaveSub, since the expression may use parameters of the subroutine that end
  // with it.
  if (!OneValue(state, o, false, &value, &given)) return false;
  LeaveSub(state, flow, false);
  // Written after the call has been left. A return without a value gives 0 in both names, so a
  // value from an earlier call does not linger.
  WriteNamed(state.parameters, "_value", given ? value : 0);
  WriteNamed(state.parameters, "_value_returned", given ? 1 : 0);
  return true;
}

// The same keyword closes a do loop or opens a while loop; a do frame with this label on top of
// the stack decides which. The condition is needed in both cases and is read first.
bool While(ImportState& state, ControlFlow& flow, const OWordText& o, const std::string& label,
           LinePlace here) {
  double condition;
  bool given;
  if (!OneValue(state, o, true, &condition, &given)) return false;
  FlowFrame* top = Top(flow);
  if (top != nullptr && top->kind == kDoFrame && top->label == label) {  // the end of a do
    if (condition != 0) {
      // `start` is the line after the do, so the do is not run again and pushes no second frame.
      JumpTo(flow, top->start);
    } else {
      flow.frames.pop_back();
    }
    return true;
  }
  // endwhile and continue jump back to this very line. The frame pushed the first time is
  // recognised by its offset and file and reused; without that each round would push another
  // frame.
  const bool again = top != nullptr && top->kind == kWhileFrame && top->label == label &&
                     top->start.offset == here.offset && top->start.file == here.file;
  if (condition == 0) {
    // A condition false at the first test has pushed no frame, so there is nothing to pop then.
    if (again) flow.frames.pop_back();
    Skip(flow, kSkipLoop, label);
    return true;
  }
  if (!again) flow.frames.push_back({kWhileFrame, label, here, {}, 0, false});
  return true;
}

// The loop must be the top frame, so an if left open inside it makes the closing word an error.
// endwhile does not test the condition: it jumps to the while line, which does.
bool EndLoop(ImportState& state, ControlFlow& flow, const OWordText& o, const std::string& label,
             FlowKind kind) {
  FlowFrame* top = Top(flow);
  if (top == nullptr || top->kind != kind || top->label != label) {
    return Fail(state, o.column, "o%s closes a loop that is not open", label);
  }
  if (kind == kWhileFrame) {
    JumpTo(flow, top->start);
  } else if (--top->count > 0) {
    JumpTo(flow, top->start);
  } else {
    flow.frames.pop_back();
  }
  return true;
}

bool Repeat(ImportState& state, ControlFlow& flow, const OWordText& o, const std::string& label,
            LinePlace next) {
  double count;
  bool given;
  if (!OneValue(state, o, true, &count, &given)) return false;
  // Rounds to the nearest whole number: 2.5 repeats three times, 0.4 not at all.
  const double whole = std::floor(count + 0.5);
  // Written as a negation so that a count that is not a number also skips the loop.
  if (!(whole >= 1)) {
    Skip(flow, kSkipLoop, label);
    return true;
  }
  flow.frames.push_back({kRepeatFrame, label, next, {}, static_cast<long long>(whole), false});
  return true;
}

bool BreakOrContinue(ImportState& state, ControlFlow& flow, const OWordText& o,
                     const std::string& label, bool isBreak) {
  // Drops the frames inside the loop, so that the loop is on top for the pop below or for the
  // closing word that runs later.
  FlowFrame* loop = Innermost(flow, label, true, true);
  if (loop == nullptr) {
    return Fail(state, o.column, "o%s is no loop that is running", label);
  }
  if (isBreak) {
    flow.frames.pop_back();
    Skip(flow, kSkipLoop, label);
  } else if (loop->kind == kWhileFrame) {
    // The while line tests its condition again. The do and repeat loops have their test at the
    // end, so there the lines up to it are passed over and the closing word is then run by
    // EndSkip.
    JumpTo(flow, loop->start);
  } else {
    Skip(flow, loop->kind == kDoFrame ? kSkipToDoEnd : kSkipToEndrepeat, label);
  }
  return true;
}

bool Condition(ImportState& state, ControlFlow& flow, const OWordText& o, const std::string& label,
               Keyword keyword) {
  if (keyword == kKwIf) {
    double condition;
    bool given;
    if (!OneValue(state, o, true, &condition, &given)) return false;
    // Pushed even when the condition is false, because the elseif, else or endif that ends the
    // skip works on this frame.
    flow.frames.push_back({kIfFrame, label, {}, {}, 0, condition != 0});
    if (condition == 0) Skip(flow, kSkipBranch, label);
    return true;
  }
  // An elseif or else reached while lines are being executed follows a branch that has just run.
  // Its condition is not even read; the false branches are dealt with in EndSkip.
  FlowFrame* top = Top(flow);
  if (top == nullptr || top->kind != kIfFrame || top->label != label) {
    return Fail(state, o.column, "o%s continues an if that is not open", label);
  }
  if (keyword == kKwEndif) {
    flow.frames.pop_back();
  } else {
    Skip(flow, kSkipToEndif, label);  // elseif, else after a branch that ran
  }
  return true;
}

// A program number alone on its line: the start of an M98 subprogram, run in place where the
// program's flow reaches it (as the reference interpreter does).
bool ProgramNumberLine(ImportState& state, ControlFlow& flow, const BlockWords& words,
                       const std::string& label, LinePlace next) {
  // emplace keeps the first line found for a number. Once the tool has moved, recording it is all
  // this line does, and the flow runs on into the lines below.
  flow.subprograms.emplace(label, next);
  if (state.moved) return true;
  // Before the first move it names the program, as it always did.
  BlockWords plain = words;
  // The line is handed to ExecuteBlock as a block with the single letter word O, its value 0 and
  // the column of the original word for errors.
  plain.oword.present = false;
  plain.present = LetterBit('O');
  plain.value['O' - 'A'] = 0;
  plain.column['O' - 'A'] = words.oword.column;
  return ExecuteBlock(state, plain);
}

}  // namespace

bool RunOWord(ImportState& state, ControlFlow& flow, const BlockWords& words, LinePlace here,
              LinePlace next) {
  const OWordText& o = words.oword;
  const std::string label = NormalLabel(o.label);
  const Keyword keyword = KeywordOf(o.keyword);
  switch (keyword) {
    case kKwNone: return ProgramNumberLine(state, flow, words, label, next);
    case kKwSub:
      // A definition met in the flow replaces an earlier one with this label, whereas those noted
      // by PassOverLine leave an existing entry alone. The body is passed over here and runs when
      // called.
      flow.subs[label] = next;
      Skip(flow, kSkipDefinition, label);
      return true;
    case kKwEndsub:
    case kKwReturn: return Return(state, flow, o, label);
    case kKwCall: return Call(state, flow, o, label, here, next);
    case kKwIf:
    case kKwElseif:
    case kKwElse:
    case kKwEndif: return Condition(state, flow, o, label, keyword);
    case kKwWhile: return While(state, flow, o, label, here);
    case kKwEndwhile: return EndLoop(state, flow, o, label, kWhileFrame);
    // The loop starts on the next line, so jumping back repeats the body and not the do itself.
    case kKwDo: flow.frames.push_back({kDoFrame, label, next, {}, 0, false}); return true;
    case kKwRepeat: return Repeat(state, flow, o, label, next);
    case kKwEndrepeat: return EndLoop(state, flow, o, label, kRepeatFrame);
    case kKwBreak: return BreakOrContinue(state, flow, o, label, true);
    case kKwContinue: return BreakOrContinue(state, flow, o, label, false);
    case kKwUnknown: break;
  }
  return SetError(&state.error, o.column, "\"%.*s\" is not a keyword of an O word",
                  static_cast<int>(o.keyword.size()), o.keyword.data());
}

namespace {

// The O word that ends the skip has been reached: what follows runs.
bool EndSkip(ImportState& state, ControlFlow& flow, const BlockWords& words, Keyword keyword,
             LinePlace here, LinePlace next) {
  const OWordText& o = words.oword;
  const SkipReason reason = flow.skip;
  // Cleared first, since RunOWord or EnterSub below may lead on to other lines and must not find
  // the old skip still in force.
  flow.skip = kNotSkipping;
  switch (reason) {
    case kSkipBranch:
      if (keyword == kKwElseif) {
        double condition;
        bool given;
        if (!OneValue(state, o, true, &condition, &given)) return false;
        if (condition == 0) {
          // Takes up the same search again; skipLabel is unchanged, so the next elseif, else or
          // endif of this if is looked at.
          flow.skip = kSkipBranch;
        } else {
          flow.frames.back().taken = true;
        }
      } else if (keyword == kKwEndif) {
        flow.frames.pop_back();
      }
      // An else needs nothing more: its lines run, and the frame stays until the endif.
      return true;
    case kSkipToEndif:
      flow.frames.pop_back();
      return true;
    case kSkipToDoEnd:
    // The closing word is executed, not just passed: its loop frame is still on top, so the
    // condition is tested or the count taken down.
    case kSkipToEndrepeat: return RunOWord(state, flow, words, here, next);
    case kSkipFindSub:
    case kSkipFindSubprogram: {
      // `next` is the line after the definition found, which makes it the body; the return place
      // and the arguments are those stored when the call was met.
      PendingCall call = flow.call;
      call.label = flow.skipLabel;
      return EnterSub(state, flow, call, next);
    }
    default: return true;  // past a loop or a definition
  }
}

// Looks at the keyword alone; PassOverLine has compared the labels before.
bool EndsSkip(const ControlFlow& flow, Keyword keyword) {
  switch (flow.skip) {
    case kSkipBranch: return keyword == kKwElseif || keyword == kKwElse || keyword == kKwEndif;
    case kSkipToEndif: return keyword == kKwEndif;
    case kSkipLoop:
      // The while is here for a break out of a do loop, which that word closes. EndSkip does not
      // evaluate its condition, so the loop is not entered again.
      return keyword == kKwEndwhile || keyword == kKwEndrepeat || keyword == kKwWhile;
    case kSkipToDoEnd: return keyword == kKwWhile;
    case kSkipToEndrepeat: return keyword == kKwEndrepeat;
    case kSkipDefinition: return keyword == kKwEndsub;
    case kSkipFindSub: return keyword == kKwSub;
    case kSkipFindSubprogram: return keyword == kKwNone;
    case kNotSkipping: break;
  }
  return false;
}

}  // namespace

// Definitions and program numbers passed on the way are noted, so a later call finds them without
// a search. Labels are compared in normal form: "o0100 endif" ends a skip of "o100", while "o101
// endif" of an inner if does not.
bool PassOverLine(ImportState& state, ControlFlow& flow, std::string_view line, LinePlace here,
                  LinePlace next, BlockWords& words) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // A line whose first character after the blanks is no O is passed over without being parsed, so
  // its contents raise no error.
  if (i == line.size() || (line[i] != 'o' && line[i] != 'O')) return true;
  if (!ParseBlock(line, &words, &state.error, &state.parameters)) return false;
  // Parsing may have queued parameter assignments; a line that is passed over must not carry them
  // out.
  state.parameters.pending.clear();
  if (!words.oword.present) return true;
  const std::string label = NormalLabel(words.oword.label);
  const Keyword keyword = KeywordOf(words.oword.keyword);
  if (keyword == kKwSub) flow.subs.emplace(label, next);
  if (keyword == kKwNone) flow.subprograms.emplace(label, next);
  if (label != flow.skipLabel || !EndsSkip(flow, keyword)) return true;
  return EndSkip(state, flow, words, keyword, here, next);
}

bool CallSubprogram(ImportState& state, ControlFlow& flow, const BlockWords& words,
                    LinePlace here, LinePlace next) {
  int column = 1;
  for (int i = 0; i < words.mCount; ++i) {
    if (words.m[i].code == 98) column = words.m[i].column;
  }
  if (!Has(words, 'P')) return SetError(&state.error, column, "M98 needs the program number P");
  const double p = Value(words, 'P');
  const double l = Has(words, 'L') ? Value(words, 'L') : 1;
  // The negated comparison also refuses a value that is not a number. The upper limit keeps P well
  // within long long for the conversion below.
  if (!(p >= 0) || p != std::floor(p) || p > 99999999) {
    return SetError(&state.error, Column(words, 'P'), "the program number P must be whole");
  }
  if (!(l >= 0) || l != std::floor(l) || l > 1e9) {
    return SetError(&state.error, Column(words, 'L'), "the repeat count L must be whole");
  }
  // L0 must return here: ReturnFromSubprogram takes the count down after the body, so a frame with
  // count 0 would still run it once.
  if (l == 0) return true;
  PendingCall& call = flow.call;
  call = PendingCall{};
  char label[32];
  // Printed without leading zeros, which is the form NormalLabel gives the O line: P0100 and O0100
  // both become "100".
  std::snprintf(label, sizeof label, "%lld", static_cast<long long>(p));
  call.label = label;
  call.returnTo = next;
  call.from = here;
  call.column = column;
  call.repeats = static_cast<long long>(l);
  call.subprogram = true;
  const auto found = flow.subprograms.find(call.label);
  if (found != flow.subprograms.end()) return EnterSub(state, flow, call, found->second);
  Skip(flow, kSkipFindSubprogram, call.label);
  flow.rewound = false;
  return true;
}

// Looks down the stack through open loops and conditions to the nearest call. With L3 the count
// goes to 2 and 1, each starting the body again, and to 0, which returns to the line after the
// M98.
bool ReturnFromSubprogram(ImportState& state, ControlFlow& flow, int column) {
  for (size_t i = flow.frames.size(); i-- > 0;) {
    FlowFrame& f = flow.frames[i];
    if (f.kind == kCallFrame) {
      return SetError(&state.error, column, "M99 inside an O-word subroutine: use o.. endsub");
    }
    if (f.kind != kSubprogramFrame) continue;
    if (--f.count > 0) {
      // Drops what the finished pass left open. The parameter frame is kept, so values set in one
      // repeat are still there in the next.
      flow.frames.resize(i + 1);
      JumpTo(flow, f.start);
      return true;
    }
    return LeaveSub(state, flow, true);
  }
  state.ended = true;  // M99 ending a main program
  return true;
}

namespace {

// The file of a line, as errors name it: "" for the program.
const std::string& FileOf(const ControlFlow& flow, int file) {
  // Static because a reference to it is returned.
  static const std::string kProgram;
  return file == 0 ? kProgram : flow.files[file];
}

// The failure shows at the end of a file, but the error is placed on the line, file and column of
// the call. Label and file are both passed on, so each format needs two %s.
bool FailAtCall(ImportState& state, const ControlFlow& flow, const char* format) {
  state.error.line = flow.call.from.line;
  state.error.file = FileOf(flow, flow.call.from.file);
  const std::string& file = FileOf(flow, flow.call.file);
  return SetError(&state.error, flow.call.column, format, flow.call.label.c_str(), file.c_str());
}

}  // namespace

// May ask for more reading instead of finishing: true with flow.jump set means that the search
// goes on from the first line.
bool FinishFlow(ImportState& state, ControlFlow& flow, LinePlace end) {
  if (flow.skip == kSkipFindSub && flow.call.file != 0) {
    return FailAtCall(state, flow, "the subroutine o%s is not defined in its file %s");
  }
  if (flow.skip == kSkipFindSub || flow.skip == kSkipFindSubprogram) {
    if (!flow.rewound) {
      // Allows one second pass, which covers the lines before the call; reaching the end again
      // with the definition still missing is an error.
      flow.rewound = true;  // look again from the first line
      JumpTo(flow, LinePlace{0, 1, end.file});
      return true;
    }
    return FailAtCall(state, flow,
                      flow.skip == kSkipFindSub ? "the subroutine o%s is not defined%s"
                                                : "the subprogram O%s of M98 is not in the program%s");
  }
  // The errors below lie in the file just read, unlike those of FailAtCall.
  state.error.file = FileOf(flow, end.file);
  if (flow.skip != kNotSkipping) {
    state.error.line = flow.skipLine;
    return SetError(&state.error, flow.skipColumn,
                    "the program ends inside o%s, which is never closed", flow.skipLabel.c_str());
  }
  if (end.file != 0 && !flow.frames.empty()) {  // a subroutine file read to its end
    const FlowFrame* sub = &flow.frames.back();
    while (sub != flow.frames.data() && sub->kind != kCallFrame) --sub;
    state.error.line = sub->start.line - 1;
    return SetError(&state.error, 0, "the subroutine o%s has no endsub in its file",
                    sub->label.c_str());
  }
  return true;
}

}  // namespace usipost::gcode
