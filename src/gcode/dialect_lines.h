// Lines that CAM posts and other controllers write beyond the language the reference reads: text
// after a "%" (a program name, "% vfd enable"), a file name as the first line, a message after
// M117, M0 or M1, and grbl's "$" commands. Each is taken as its controller means it and counted
// for the summary, never silently.
#pragma once

#include <string_view>

namespace usipost::gcode {

enum DialectKind {
  kNormalCentreZero,  // K0 on a G17 arc (J0 on G18, I0 on G19): a centre word along the normal
  kTapeText,          // "%" with text after it
  kFileNameLine,      // a file name as the first line
  kMessageText,       // text after M117, M0 or M1
  kGrblCommand,       // "$H", "$X", "$32=1"
  kMCodeWords,        // the words of an M code the import skips (M66 P2 L0)
  kTravelMoves,       // feed moves with the spindle or laser off (M5, S0)
  kDialectKinds
};

// A line the block reader refused, read again as a dialect: the kind, and the part of the line
// to read as a block ("M117" of "M117 Printing"; empty for a line that holds no block).
struct DialectLine {
  DialectKind kind;
  std::string_view block;
  bool tapeMarker;  // the line stands for a "%" (the start of the program)
};

// True with `out` filled when `line` is a dialect line; `programStarted`: a word or a "%" was
// read before.
bool ReadDialectLine(std::string_view line, bool programStarted, DialectLine* out);

}  // namespace usipost::gcode
