// Text made safe for a cell of a Markdown table, as the generated references in docs/ write it.
#pragma once

#include <string>

namespace usipost::cli {

// `text` as inline code; pipes escaped, as a table cell needs.
std::string MarkdownCode(const std::string& text);

// Plain text with every character Markdown would read (| < > * _ ` \) escaped.
std::string MarkdownCell(const std::string& text);

}  // namespace usipost::cli
