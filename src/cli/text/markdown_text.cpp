// Escaping for the cells of the generated Markdown tables.
#include "cli/text/markdown_text.h"

namespace usipost::cli {

std::string MarkdownCode(const std::string& text) {
  std::string out = "`";
  for (char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out + "`";
}

std::string MarkdownCell(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|' || c == '<' || c == '>' || c == '*' || c == '_' || c == '`' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out;
}

}  // namespace usipost::cli
