// No function in src/ runs over 80 lines, from the line of its opening brace to that of its
// closing one: the sources are read as text, comments and literals blanked, and every brace block
// opened outside a function behind a parameter list counts as a function.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.h"

namespace {

namespace fs = std::filesystem;
using usipost::testing::SourceDir;

constexpr int kLongestFunction = 80;

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// `text` with comments, string and character literals blanked to spaces (line ends kept). A
// quote after a digit is a digit separator, not a character literal.
std::string Blanked(const std::string& text) {
  std::string out = text;
  enum { kCode, kLine, kBlock, kString, kChar, kRaw } state = kCode;
  std::string rawEnd;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const bool wordBefore = i > 0 && IsWordCharacter(text[i - 1]);
    if (state == kCode) {
      if (c == '/' && next == '/') {
        state = kLine;
      } else if (c == '/' && next == '*') {
        state = kBlock;
      } else if (c == 'R' && next == '"' && !wordBefore) {
        const std::size_t open = text.find('(', i + 2);
        rawEnd = ")" + text.substr(i + 2, open - i - 2) + "\"";
        state = kRaw;
        i = open;
        continue;
      } else if (c == '"') {
        state = kString;
      } else if (c == '\'' && !wordBefore) {
        state = kChar;
      } else {
        continue;
      }
    } else if (state == kLine && c == '\n') {
      state = kCode;
    } else if (state == kBlock && c == '*' && next == '/') {
      out[i + 1] = ' ';
      ++i;
      state = kCode;
    } else if ((state == kString || state == kChar) && c == '\\') {
      if (next != '\n') out[i + 1] = ' ';
      ++i;
    } else if ((state == kString && c == '"') || (state == kChar && c == '\'')) {
      state = kCode;
    } else if (state == kRaw && text.compare(i, rawEnd.size(), rawEnd) == 0) {
      for (std::size_t k = 0; k + 1 < rawEnd.size(); ++k) out[i + k] = ' ';
      i += rawEnd.size() - 1;
      state = kCode;
      continue;
    }
    if (out[i] != '\n') out[i] = ' ';
  }
  return out;
}

struct Function {
  std::string name;
  int lines;
};

// What a brace opens, judged by the text since the last ';', '{' or '}'.
enum class Opens { kScope, kFunction, kOther };

// A function's head ends in its parameter list, maybe followed by qualifiers, a trailing return
// type or a constructor's initializers; an initializer ("= {") is data, but for an operator=.
Opens Classify(const std::string& head) {
  static const std::regex scope(R"(\b(namespace|struct|class|union|enum)\b[^()=]*$)");
  static const std::regex function(
      R"(\)\s*(const|noexcept|override|final|->[^{]*|:[^{]*|\s)*$)");
  static const std::regex assignment(R"(\boperator\s*=)");
  if (std::regex_search(head, scope)) return Opens::kScope;
  const bool data = head.find('=') != std::string::npos && !std::regex_search(head, assignment);
  return !data && std::regex_search(head, function) ? Opens::kFunction : Opens::kOther;
}

// The name a function head gives: the identifier before its parameter list.
std::string NameOf(const std::string& head) {
  std::smatch m;
  static const std::regex name(R"(([A-Za-z_~][A-Za-z_0-9:]*(\s*operator\s*\S+)?)\s*\()");
  return std::regex_search(head, m, name) ? m[1].str() : "?";
}

// The functions of one source text and their lengths in lines.
std::vector<Function> Functions(const std::string& source) {
  const std::string text = Blanked(source);
  std::vector<Function> found;
  std::vector<Opens> open;
  std::string head;
  int line = 1, functionStart = 0, functionDepth = -1;
  std::string functionName;
  for (char c : text) {
    if (c == '\n') ++line;
    if (c == '{') {
      const Opens kind = functionDepth >= 0 ? Opens::kOther : Classify(head);
      if (kind == Opens::kFunction) {
        functionDepth = static_cast<int>(open.size());
        functionStart = line;
        functionName = NameOf(head);
      }
      open.push_back(kind);
      head.clear();
    } else if (c == '}') {
      if (!open.empty()) open.pop_back();
      if (functionDepth == static_cast<int>(open.size())) {
        found.push_back({functionName, line - functionStart + 1});
        functionDepth = -1;
      }
      head.clear();
    } else if (c == ';') {
      head.clear();
    } else {
      head += c;
      // A preprocessor line ends at its line end and is no part of what follows.
      if (c == '\n' && head.find_first_not_of(" \t\n") == head.find('#')) head.clear();
    }
  }
  return found;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FunctionLength, TheScannerMeasuresFromBraceToBrace) {
  const std::string source =
      "// a { comment\n"
      "namespace n {\n"
      "struct S {\n"
      "  int f() const {\n"
      "    return 1;\n"
      "  }\n"
      "};\n"
      "const int kTable[] = {\n"
      "  1, 2,\n"
      "};\n"
      "int g(int a)\n"
      "{\n"
      "  const char* s = \"}\";\n"
      "  if (a) { return '{'; }\n"
      "  auto h = [](int b) { return b; };\n"
      "  return h(a);\n"
      "}\n"
      "}  // namespace n\n";
  const std::vector<Function> f = Functions(source);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].name, "f");
  EXPECT_EQ(f[0].lines, 3);
  EXPECT_EQ(f[1].name, "g");
  EXPECT_EQ(f[1].lines, 6);
}

TEST(FunctionLength, NoFunctionOfTheSourcesRunsOverEightyLines) {
  const fs::path src = fs::path(SourceDir()) / "src";
  std::vector<std::string> longer;
  int functions = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string file = fs::relative(entry.path(), src).generic_string();
    for (const Function& f : Functions(ReadFile(entry.path()))) {
      ++functions;
      const std::string where = file + ": " + f.name;
      if (f.lines <= kLongestFunction) continue;
      longer.push_back(where + " (" + std::to_string(f.lines) + " lines)");
    }
  }
  EXPECT_GT(functions, 500);  // the scanner found the sources' functions
  EXPECT_EQ(longer, std::vector<std::string>{});
}

}  // namespace
