// Recognises the dialect lines of CAM posts in a line the block reader refused, so that a
// program in the common dialects reads without cost to the programs that have none.
#include "gcode/dialect_lines.h"

#include <cctype>

namespace usipost::gcode {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
}

// "part1.nc", "DRILL_PLATE": one word of a file's name, starting with a letter.
bool IsFileName(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text) {
    if (!IsNameCharacter(c)) return false;
  }
  return true;
}

// The end of the M code after which a controller shows the rest of the line as a message (M117,
// M0, M00, M1, M01), when text follows it; npos otherwise.
size_t MessageCodeEnd(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if ((line[i] != 'M' && line[i] != 'm') || (i > 0 && !IsBlank(line[i - 1]) &&
                                              !std::isdigit(static_cast<unsigned char>(line[i - 1])))) {
      continue;
    }
    size_t end = i + 1;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    const std::string_view number = line.substr(i + 1, end - i - 1);
    const bool message = number == "117" || number == "0" || number == "00" || number == "1" ||
                         number == "01";
    if (!message || end == line.size() || !IsBlank(line[end])) continue;
    const std::string_view text = Trim(line.substr(end));
    if (!text.empty() && text[0] != '(' && text[0] != ';') return end;
  }
  return std::string_view::npos;
}

}  // namespace

bool ReadDialectLine(std::string_view line, bool programStarted, DialectLine* out) {
  const std::string_view text = Trim(line);
  if (text.empty()) return false;
  if (text[0] == '%') {
    *out = {kTapeText, {}, !programStarted};
    return true;
  }
  if (text[0] == '$') {
    *out = {kGrblCommand, {}, false};
    return true;
  }
  if (!programStarted && IsFileName(text)) {
    *out = {kFileNameLine, {}, false};
    return true;
  }
  const size_t end = MessageCodeEnd(line);
  if (end != std::string_view::npos) {
    *out = {kMessageText, line.substr(0, end), false};
    return true;
  }
  return false;
}

}  // namespace usipost::gcode
