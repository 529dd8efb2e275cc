// Messages on stderr: text conversion from the module's Latin-1 and the one-line form.
#include "cli/reporting/host_messages.h"
#include "cli/text/utf8.h"

#include <cstdio>

namespace usipost::cli {
namespace {

// Null until SetBeforeMessage installs a function; PrintLine tests for that before it calls.
void (*beforeMessage)() = nullptr;

// Tab passes as text. Bytes 0x80 to 0x9F are not counted here, since they may belong to a UTF-8
// sequence; DisplayText sorts them out after checking for one.
bool IsControl(unsigned char b) { return (b < 0x20 && b != '\t') || b == 0x7F; }

// Line ends are trimmed before MessageText sees the text: a trailing '\n' is a control byte and
// would switch the whole message to the escaped form.
void PrintLine(std::string_view prefix, std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (beforeMessage != nullptr) beforeMessage();
  std::string line = std::string(prefix) + MessageText(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

std::string DisplayText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += IsControl(b) ? '?' : static_cast<char>(b);
    } else if (std::size_t n = Utf8SequenceLength(text, i)) {
      out.append(text.substr(i, n));
      // The loop's own ++i steps over the last byte of the sequence.
      i += n - 1;
    } else if (b < 0xA0) {
      out += '?';  // Latin-1 control characters
    } else {
      // Two-byte UTF-8 of a code point from 0xA0 to 0xFF: the degree sign 0xB0 becomes 0xC2 0xB0.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::string MessageText(std::string_view text) {
  bool binary = false;
  // One control byte decides the form of the whole text, so the scan comes before any output is
  // built.
  for (char c : text) binary = binary || IsControl(static_cast<unsigned char>(c));
  if (!binary) return DisplayText(text);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b == '\r' || b == '\n' || b == '\t') {
      out += b == '\r' ? "\\r" : b == '\n' ? "\\n" : "\\t";
    } else if (b < 0x20 || b >= 0x7F || b == '\\') {
      // A backslash is doubled so that a literal "\x41" in the text can be told from an escaped
      // byte.
      out += b == '\\' ? std::string("\\\\") : std::string{'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    } else {
      out += c;
    }
  }
  return out;
}

void PrintMessage(std::string_view text) { PrintLine("usipost: ", text); }

void PrintError(std::string_view text) { PrintLine("usipost: error: ", text); }
void PrintWarning(std::string_view text) { PrintLine("usipost: warning: ", text); }
void PrintHint(std::string_view text) { PrintLine("hint: ", text); }

void SetBeforeMessage(void (*clear)()) { beforeMessage = clear; }

}  // namespace usipost::cli
