// Splits a G-code line into its words in one left-to-right pass: blanks, comments in parentheses
// or after ";", letter words with their numbers. Numbers are read without the C library's locale
// and without exponents (in a program "X1E5" is the words X1 and E5).
#include "gcode/block_words.h"

#include "gcode/expressions.h"
#include "gcode/parameters.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace usipost::gcode {

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// A mantissa up to 2^53 is exact in a double, and dividing it by an exact power of ten gives the
// correctly rounded value.
constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
constexpr int kMaxCodeValue = 10000;  // G and M codes are below this
// No word but a line number is larger (a billion millimetres or inches): sums and products of
// such values stay finite.
constexpr double kMaxWordValue = 1e9;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The next character of a number at p, past blanks inside it ("X 1 0.5" is X10.5): a blank
// belongs to the number only when a digit or the decimal point follows it.
const char* NextInNumber(const char* p, const char* end) {
  const char* q = p;
  while (q < end && IsBlank(*q)) ++q;
  return q < end && (IsDigit(*q) || *q == '.') ? q : p;
}

}  // namespace

const char* ReadPlainNumber(const char* p, const char* end, double* value, bool* outOfRange) {
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    p = NextInNumber(p + 1, end);
  }
  const char* const digitsStart = p;
  // The number without its blanks, for the rare one that has blanks and needs the full
  // conversion.
  char text[128];
  int length = 0;
  bool blanks = false;
  // Up to 19 digits the mantissa holds them all exactly; later ones are only counted.
  std::uint64_t mantissa = 0;
  int digits = 0, fractionDigits = 0;
  bool point = false;
  const char* last = p;  // just past the number's last character
  for (const char* q = p; q < end; q = NextInNumber(q, end)) {
    if (IsDigit(*q)) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
      ++digits;
      fractionDigits += point ? 1 : 0;
    } else if (*q == '.' && !point) {
      point = true;
    } else {
      break;
    }
    if (length < static_cast<int>(sizeof text)) text[length++] = *q;
    blanks = blanks || q != last;
    last = ++q;
  }
  p = last;
  if (digits == 0) return nullptr;
  double v;
  if (digits <= 19 && mantissa <= kExactMantissa && fractionDigits <= 22) {
    v = static_cast<double>(mantissa);
    if (fractionDigits > 0) v /= kPowersOfTen[fractionDigits];
  } else if (blanks && length == static_cast<int>(sizeof text)) {
    *outOfRange = true;
    v = 0;
  } else {
    const auto result = blanks ? std::from_chars(text, text + length, v, std::chars_format::fixed)
                               : std::from_chars(digitsStart, p, v, std::chars_format::fixed);
    if (result.ec != std::errc() || !std::isfinite(v)) {
      *outOfRange = true;
      v = 0;
    }
  }
  *value = negative ? -v : v;
  return p;
}

namespace {

// A G or M number: G codes may carry one decimal (G90.1), M codes none. False when it is neither.
bool ToCode(char letter, double value, int* code) {
  const double scaled = letter == 'G' ? value * 10 : value;
  if (!(value >= 0) || value >= kMaxCodeValue) return false;
  // Rounded half up rather than to even: a value half-way between two codes is refused either way.
  const double whole = static_cast<double>(static_cast<int>(scaled + 0.5));
  if (std::fabs(scaled - whole) > 1e-6) return false;
  *code = static_cast<int>(whole);
  return true;
}

// Limits of the reader of plain blocks (ParsePlainLine).
constexpr int kPlainDigits = 15;      // the mantissa stays below 2^53
constexpr int kPlainWholeDigits = 9;  // below kMaxWordValue
constexpr int kPlainCodeDigits = 4;   // below kMaxCodeValue

const char* ReadDigits(const char* p, std::uint64_t* mantissa) {
  std::uint64_t m = *mantissa;
  for (;; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    m = m * 10 + digit;
  }
  *mantissa = m;
  return p;
}

}  // namespace

// The block almost every line of a program is: upper-case letter words with plain decimal
// numbers ("G1 X12.5 Y-3.25 F1200") between spaces. The line end that follows the line stops
// every loop, so that no character is compared with the end of the line. Numbers are read with
// the same arithmetic as ReadPlainNumber, so that each value is the same double. Anything else
// (comments, other blanks, signs other than "-", long numbers, unusual codes, a word given twice,
// any error) gives nullptr, and ParseBlock then reads the line in full, with its messages.
const char* ParsePlainLine(const char* const begin, BlockWords* block) {
  unsigned present = 0;
  int gCount = 0, mCount = 0;
  const char* p = begin;
  while (true) {
    while (*p == ' ') ++p;
    if (*p == '\n') break;
    const char letter = *p;
    if (letter < 'A' || letter > 'Z' || letter == 'O') return nullptr;
    const int column = static_cast<int>(p - begin) + 1;
    const bool negative = p[1] == '-';
    p += negative ? 2 : 1;
    std::uint64_t mantissa = 0;
    const char* const wholeStart = p;
    p = ReadDigits(p, &mantissa);
    const int wholeDigits = static_cast<int>(p - wholeStart);
    int fractionDigits = 0;
    if (*p == '.') {
      const char* const fractionStart = ++p;
      p = ReadDigits(p, &mantissa);
      fractionDigits = static_cast<int>(p - fractionStart);
    }
    if (*p != ' ' && *p != '\n') return nullptr;
    const int digits = wholeDigits + fractionDigits;
    if (digits == 0 || digits > kPlainDigits || wholeDigits > kPlainWholeDigits) return nullptr;
    if (letter == 'G' || letter == 'M') {
      const int maxFraction = letter == 'G' ? 1 : 0;
      if (negative || wholeDigits > kPlainCodeDigits || fractionDigits > maxFraction) return nullptr;
      const int code = static_cast<int>(letter == 'G' && fractionDigits == 0 ? mantissa * 10
                                                                              : mantissa);
      int& count = letter == 'G' ? gCount : mCount;
      if (count == kMaxCodesPerBlock) return nullptr;
      (letter == 'G' ? block->g : block->m)[count++] = {code, column};
      continue;
    }
    const unsigned bit = 1u << (letter - 'A');  // a letter here: no polar word
    if (present & bit) return nullptr;
    present |= bit;
    double v = static_cast<double>(mantissa);
    if (fractionDigits > 0) v /= kPowersOfTen[fractionDigits];
    block->value[letter - 'A'] = negative ? -v : v;
    block->column[letter - 'A'] = column;
  }
  block->present = present;
  block->gCount = gCount;
  block->mCount = mCount;
  block->comment = {};
  block->tapeMarker = false;
  block->oword.present = false;
  block->message = kNoMessage;
  return p;
}

bool SetError(ImportError* error, int column, const char* format, ...) {
  error->column = column;
  va_list args;
  va_start(args, format);
  std::vsnprintf(error->message, sizeof error->message, format, args);
  va_end(args);
  return false;
}

bool ParseBlockBeforeLineEnd(std::string_view line, BlockWords* block, ImportError* error,
                             ParameterStore* parameters) {
  return ParsePlainLine(line.data(), block) != nullptr ||
         ParseBlock(line, block, error, parameters);
}

namespace {

constexpr const char* kParameterRefusal =
    "parameters (#variables) cannot be imported: the program must give numbers";
constexpr const char* kExpressionRefusal =
    "expressions in [brackets] cannot be imported: the program must give numbers";

// Where the full reader stands in its line.
struct FullReader {
  const char* begin;  // the line's first character
  const char* end;    // just past its last
  const char* p;      // the next character to read
  BlockWords* block;
  ImportError* error;
  bool anything;  // a word, a comment or a mark came before
  ParameterStore* parameters;  // null: parameters and expressions are refused
};

ExpressionText Expression(const FullReader& r, const char* at) {
  return ExpressionText{r.begin, r.end, at, r.parameters, r.error};
}

int ColumnOf(const FullReader& r, const char* at) { return static_cast<int>(at - r.begin) + 1; }

// "(DEBUG, x is #1)": the text with each parameter replaced by its value, as %f prints it.
bool SubstituteParameters(const FullReader& r, std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '#') {
      out->push_back(text[i++]);
      continue;
    }
    ExpressionText t = Expression(r, text.data() + i);
    t.end = text.data() + text.size();
    double value;
    if (!ReadRealValue(t, &value)) return false;
    char number[64];
    std::snprintf(number, sizeof number, "%f", value);
    out->append(number);
    i = static_cast<size_t>(t.p - text.data());
  }
  return true;
}

bool StartsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != word[i]) return false;
  }
  return true;
}

// A comment that speaks to the operator is a message, not a name for the toolpath.
bool ReadMessage(FullReader& r, std::string_view comment) {
  struct Row {
    const char* word;
    MessageKind kind;
  };
  static constexpr Row kRows[] = {
      {"msg,", kMsgMessage}, {"debug,", kDebugMessage}, {"print,", kPrintMessage}};
  for (const Row& row : kRows) {
    const std::string_view word(row.word);
    if (!StartsWithWord(comment, word)) continue;
    const std::string_view text = comment.substr(word.size());
    r.block->message = row.kind;
    r.block->comment = {};
    if (row.kind == kMsgMessage) {
      r.block->messageText.assign(text);
      return true;
    }
    return SubstituteParameters(r, text, &r.block->messageText);
  }
  return true;
}

// A comment in parentheses, which cannot hold another.
bool ReadParenComment(FullReader& r) {
  const char* close = r.p + 1;
  while (close < r.end && *close != ')') {
    if (*close == '(') {
      return SetError(r.error, ColumnOf(r, close), "a comment cannot hold another \"(\"");
    }
    ++close;
  }
  if (close == r.end) {
    return SetError(r.error, ColumnOf(r, r.p), "the comment is not closed by \")\"");
  }
  r.block->comment = Trim(std::string_view(r.p + 1, static_cast<size_t>(close - r.p - 1)));
  if (r.parameters != nullptr && !ReadMessage(r, r.block->comment)) return false;
  r.p = close + 1;
  r.anything = true;
  return true;
}

// A comment after ";" runs to the end of the line.
void ReadSemicolonComment(FullReader& r) {
  r.block->comment = Trim(std::string_view(r.p + 1, static_cast<size_t>(r.end - r.p - 1)));
  r.p = r.end;
}

// Adds a G or M code to the block's list. `numberEnd` ends its number, which the refusal quotes.
bool StoreCode(FullReader& r, char letter, double value, int column, const char* numberEnd) {
  int code;
  if (!ToCode(letter, value, &code)) {
    return SetError(r.error, column, "%c%.*s is not %s code", letter,
                    static_cast<int>(numberEnd - (r.begin + column)), r.begin + column,
                    letter == 'G' ? "a G" : "an M");
  }
  BlockWords& b = *r.block;
  BlockCode* list = letter == 'G' ? b.g : b.m;
  int& count = letter == 'G' ? b.gCount : b.mCount;
  if (count == kMaxCodesPerBlock) {
    return SetError(r.error, column, "more than %d %c codes in one block", kMaxCodesPerBlock,
                    letter);
  }
  list[count++] = {code, column};
  return true;
}

// Sets the value of a letter other than G and M, which a block gives at most once.
bool StoreValueWord(FullReader& r, char letter, double value, int column) {
  BlockWords& b = *r.block;
  const int index = WordIndex(letter);
  if (b.present & LetterBit(letter)) {
    return SetError(r.error, column,
                    "the word %c is given twice in one block (first at column %d)", letter,
                    b.column[index]);
  }
  b.present |= LetterBit(letter);
  b.value[index] = value;
  b.column[index] = column;
  return true;
}

// "O100 sub", "o<name> call [1] [2]", "O1234" alone: the label and keyword; what follows the
// keyword is left for the control flow to evaluate when it runs the line.
bool ReadOWord(FullReader& r, int column) {
  OWordText& o = r.block->oword;
  const char* p = r.p + 1;
  while (p < r.end && IsBlank(*p)) ++p;
  const char* labelStart = p;
  if (p < r.end && *p == '<') {
    while (p < r.end && *p != '>') ++p;
    if (p == r.end) return SetError(r.error, column, "the O word's name is not closed by \">\"");
    ++p;
  } else {
    while (p < r.end && (IsDigit(*p) || IsBlank(*p))) ++p;
    if (p == labelStart) return SetError(r.error, column, "the word O has no number or <name>");
  }
  const char* labelEnd = p;
  while (p < r.end && IsBlank(*p)) ++p;
  const char* keywordStart = p;
  while (p < r.end && IsLetter(*p)) ++p;
  if (p - keywordStart == 1) p = keywordStart;  // "O1 G0": a word after a program number
  o.present = true;
  o.column = column;
  o.label = std::string_view(labelStart, static_cast<size_t>(labelEnd - labelStart));
  o.keyword = std::string_view(keywordStart, static_cast<size_t>(p - keywordStart));
  o.rest = p;
  o.lineBegin = r.begin;
  o.lineEnd = r.end;
  r.anything = true;
  if (o.keyword.empty()) {
    r.p = p;  // a program number: a comment may follow
    return true;
  }
  r.p = r.end;  // the arguments or the condition, read when the line runs
  return true;
}

// A function's name at p: letters, then "[".
bool StartsFunction(const char* p, const char* end) {
  while (p < end && IsLetter(*p)) ++p;
  while (p < end && IsBlank(*p)) ++p;
  return p < end && *p == '[';
}

// A letter's value computed from parameters and expressions (X[#1+2], G#3, Y-#2, ZSIN[30]).
bool ReadComputedValue(FullReader& r, const char* p, double* value, const char** next) {
  ExpressionText t = Expression(r, p);
  if (!ReadRealValue(t, value)) return false;
  *next = t.p;
  return true;
}

bool IsComputed(const FullReader& r, const char* p) {
  if (r.parameters == nullptr || p == r.end) return false;
  if (*p == '-' || *p == '+') {
    ++p;
    while (p < r.end && IsBlank(*p)) ++p;
    if (p == r.end) return false;
  }
  return *p == '#' || *p == '[' || (IsLetter(*p) && StartsFunction(p, r.end));
}

// A letter of either case and its number. An O word may only stand alone.
bool ReadWord(FullReader& r) {
  const BlockWords& b = *r.block;
  const char c = *r.p;
  const int column = ColumnOf(r, r.p);
  const char letter = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
  const bool otherWords = b.present != 0 || b.gCount != 0 || b.mCount != 0;
  if (letter == 'O' && r.parameters != nullptr && !otherWords && !b.oword.present) {
    return ReadOWord(r, column);
  }
  if (Has(b, 'O') || b.oword.present || (letter == 'O' && otherWords)) {
    const int at = Has(b, 'O') ? Column(b, 'O') : b.oword.present ? b.oword.column : column;
    return SetError(r.error, at, "%s", kSubprogramRefusal);
  }
  const char* p = r.p + 1;
  while (p < r.end && IsBlank(*p)) ++p;
  double value = 0;
  bool outOfRange = false;
  const char* next = nullptr;
  if (IsComputed(r, p)) {
    if (!ReadComputedValue(r, p, &value, &next)) return false;
    if (!std::isfinite(value)) outOfRange = true;
  } else {
    if (p < r.end && *p == '#') return SetError(r.error, ColumnOf(r, p), "%s", kParameterRefusal);
    if (p < r.end && *p == '[') return SetError(r.error, ColumnOf(r, p), "%s", kExpressionRefusal);
    next = ReadPlainNumber(p, r.end, &value, &outOfRange);
  }
  if (next == nullptr && letter == 'O') {
    return SetError(r.error, column, "%s", kSubprogramRefusal);  // "o<name> sub"
  }
  if (next == nullptr) return SetError(r.error, column, "the word %c has no number", letter);
  if (outOfRange || (letter != 'N' && std::fabs(value) > kMaxWordValue)) {
    return SetError(r.error, column, "the number of %c is out of range", letter);
  }
  r.p = next;
  r.anything = true;
  if (letter == 'G' || letter == 'M') return StoreCode(r, letter, value, column, next);
  return StoreValueWord(r, letter, value, column);
}

// "#1 = 2", "#<depth> = [#1 * 2]": the assignment is held until the line has been read.
bool ReadAssignment(FullReader& r) {
  const char* at = r.p;
  ExpressionText t = Expression(r, r.p);
  int number;
  std::string name;
  if (!ReadParameterName(t, &number, &name)) return false;
  while (t.p < r.end && IsBlank(*t.p)) ++t.p;
  if (t.p == r.end || *t.p != '=') {
    return SetError(r.error, ColumnOf(r, t.p),
                    "a parameter stands here without \"=\": give #n=value, or the value to a word");
  }
  ++t.p;
  double value;
  if (!ReadRealValue(t, &value)) return false;
  if (!AssignLater(*r.parameters, number, name, value)) {
    if (number > 0) {
      return SetError(r.error, ColumnOf(r, at), "the parameter #%d cannot be set by the program",
                      number);
    }
    return SetError(r.error, ColumnOf(r, at), "the parameter #<%s> cannot be set by the program",
                    name.c_str());
  }
  r.p = t.p;
  r.anything = true;
  return true;
}

// A "%" that starts the line marks the start or end of the program tape; nothing but a comment
// may follow it.
bool ReadTapeMarker(FullReader& r) {
  const char* rest = r.p + 1;
  while (rest < r.end && IsBlank(*rest)) ++rest;
  // The comment ("% (part 12)") is read as a line of its own; its messages keep this line's
  // columns.
  if (rest < r.end && (*rest == '(' || *rest == ';')) {
    if (!ParseBlock(std::string_view(rest, static_cast<size_t>(r.end - rest)), r.block, r.error,
                    r.parameters)) {
      r.error->column += static_cast<int>(rest - r.begin);
      return false;
    }
    const BlockWords& b = *r.block;
    if (b.present == 0 && b.gCount == 0 && b.mCount == 0) rest = r.end;
  }
  if (rest == r.end) {
    r.block->tapeMarker = true;
    return true;
  }
  return SetError(r.error, ColumnOf(r, r.p),
                  "\"%%\" marks the start or end of a program on a line of its own");
}

// Refuses a character that starts no word or comment, saying what the program meant by it where
// that is known.
bool RefuseCharacter(const FullReader& r) {
  const char c = *r.p;
  const int column = ColumnOf(r, r.p);
  switch (c) {
    case '/':
      return SetError(
          r.error, column,
          "block delete (\"/\") cannot be imported: whether the block runs depends on "
          "a switch of the machine");
    case '#':
      return SetError(r.error, column, "%s", kParameterRefusal);
    case '[':
      return SetError(r.error, column, "%s", kExpressionRefusal);
    case ',':
      if (r.p > r.begin && IsDigit(r.p[-1]) && r.p + 1 < r.end && IsDigit(r.p[1])) {
        return SetError(r.error, column,
                        "a decimal comma: numbers are written with a point (1.5, not 1,5)");
      }
      return SetError(r.error, column,
                      "corner rounding and chamfers (\",R\", \",C\") cannot be imported");
    default:
      break;
  }
  const unsigned char byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte >= 0x7f) {
    return SetError(r.error, column, "unexpected character 0x%02X", static_cast<unsigned>(byte));
  }
  return SetError(r.error, column, "unexpected character '%c'", c);
}

}  // namespace

bool ParseBlock(std::string_view line, BlockWords* block, ImportError* error,
                ParameterStore* parameters) {
  block->present = 0;
  block->gCount = 0;
  block->mCount = 0;
  block->comment = {};
  block->tapeMarker = false;
  block->oword.present = false;
  block->message = kNoMessage;
  FullReader r{line.data(), line.data() + line.size(), line.data(), block, error, false,
               parameters};
  while (r.p < r.end) {
    const char c = *r.p;
    if (IsBlank(c)) {
      ++r.p;
    } else if (c == '(') {
      if (!ReadParenComment(r)) return false;
    } else if (c == ';') {
      ReadSemicolonComment(r);
    } else if (IsLetter(c) || c == kPolarRadius || c == kPolarAngle) {
      if (!ReadWord(r)) return false;
    } else if (c == '%' && !r.anything) {
      return ReadTapeMarker(r);
    } else if (c == '#' && parameters != nullptr) {
      if (!ReadAssignment(r)) return false;
    } else {
      return RefuseCharacter(r);
    }
  }
  return true;
}

}  // namespace usipost::gcode
