// One block (line) of a G-code program split into its words: the value of each letter, the G and
// M codes in the order given, the comment that names what follows, and the column of every word
// for error messages. The program reader fills one BlockWords per line and reuses it.
#pragma once

#include <string>
#include <string_view>

namespace usipost::gcode {

inline constexpr int kMaxCodesPerBlock = 16;  // G or M codes in one block
inline constexpr int kMessageSize = 200;      // text of one import error

// Where a program cannot be followed and why.
struct ImportError {
  long long line = 0;          // 1-based line of the program; 0 when the error is not in a line
  int column = 0;              // 1-based byte column in that line; 0 for the whole line
  char message[kMessageSize];  // what is wrong, in the programmer's words
  bool writeFailed = false;    // the records could not be written: not the program's fault
  std::string file;            // the subroutine file the line is in; "": the program itself
};

// Letter words and the two polar words, "@" (radius) and "^" (angle), after Z.
inline constexpr int kWordSlots = 28;
inline constexpr char kPolarRadius = '@';
inline constexpr char kPolarAngle = '^';

// A G or M code with the column it stands at. G codes are kept times ten (G90.1 is 901).
struct BlockCode {
  int code;    // G code times ten, or the M number
  int column;  // column of its letter
};

// An O word: its label ("100", "<name>") and keyword ("sub", "call", ...; empty for a program
// number alone), with the rest of its line (the arguments or the condition), unevaluated.
struct OWordText {
  bool present;
  int column;                // of the O
  std::string_view label;    // as written, without blanks
  std::string_view keyword;  // lower case as written
  const char* rest;          // after the keyword, up to the line end
  const char* lineBegin;     // the line, for columns
  const char* lineEnd;
};

// A comment that says something to the operator: (MSG,..), (DEBUG,..), (PRINT,..).
enum MessageKind { kNoMessage, kMsgMessage, kDebugMessage, kPrintMessage };

struct BlockWords {
  double value[kWordSlots];        // value of each letter word, indexed by WordIndex(letter)
  int column[kWordSlots];          // column of each letter word (valid when present)
  unsigned present;                // bit WordIndex(letter) set for each letter word given
  BlockCode g[kMaxCodesPerBlock];  // G codes in block order
  int gCount;
  BlockCode m[kMaxCodesPerBlock];  // M codes in block order
  int mCount;
  std::string_view comment;  // text of the block's last comment, trimmed; empty when none
  bool tapeMarker;           // the line is a lone "%" (start or end of the program tape)
  OWordText oword;           // the line's O word (read only with parameters)
  MessageKind message;       // the comment is a message; its text, parameters put in:
  std::string messageText;
};

struct ParameterStore;

// An O word that is not a program number alone on its line.
inline constexpr const char* kSubprogramRefusal =
    "subprograms and flow control (O words) cannot be imported; a program number may only stand "
    "alone on a line before the first move";

inline constexpr int WordIndex(char letter) {
  return letter == kPolarRadius ? 26 : letter == kPolarAngle ? 27 : letter - 'A';
}
inline constexpr unsigned LetterBit(char letter) { return 1u << WordIndex(letter); }
inline constexpr unsigned kPolarWords = LetterBit(kPolarRadius) | LetterBit(kPolarAngle);
inline bool Has(const BlockWords& b, char letter) { return (b.present & LetterBit(letter)) != 0; }
inline double Value(const BlockWords& b, char letter) { return b.value[WordIndex(letter)]; }
inline int Column(const BlockWords& b, char letter) { return b.column[WordIndex(letter)]; }

// Splits one line (without its line end) into words. Returns false with `error` filled (its
// column set, its line left to the caller) when the line is not a block the import can read:
// variables, expressions, a letter without a number, an unknown character.
// With `parameters`, the words may be computed (X[#1+2], G#3), the line may assign parameters
// (#1=2, held in the store until the line ends), and an O word is read into block->oword;
// without, they are refused.
bool ParseBlock(std::string_view line, BlockWords* block, ImportError* error,
                ParameterStore* parameters = nullptr);

// The same for a line that its line end ("\n") follows in memory, which lets the common block
// be read without comparing each character with the end of the line.
bool ParseBlockBeforeLineEnd(std::string_view line, BlockWords* block, ImportError* error,
                             ParameterStore* parameters = nullptr);

// Reads the common block (upper-case letter words with plain numbers between spaces) that starts
// at `begin`, where a "\n" follows somewhere in memory, and finds the line end on the way.
// Returns that line end, or nullptr when the line is anything else (ParseBlock must read it).
const char* ParsePlainLine(const char* begin, BlockWords* block);

// Reads [+-]digits[.digits] at p (at least one digit; blanks may stand between the characters).
// Returns the end of the number, or nullptr when there is none; *value is the nearest double.
// `outOfRange` is set for a number too large.
const char* ReadPlainNumber(const char* p, const char* end, double* value, bool* outOfRange);

// Fills `error` with the column and a printf-formatted message; always returns false.
bool SetError(ImportError* error, int column, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace usipost::gcode
