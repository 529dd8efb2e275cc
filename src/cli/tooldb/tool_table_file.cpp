// Reads a LinuxCNC tool table: one tool a line, words of a letter and a number (T the tool, P its
// pocket, D its diameter, X..W its offsets, I J Q lathe data), a comment after ";".
#include "cli/tooldb/tool_table_file.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli/files/input_file.h"

namespace usipost::cli {

namespace {

constexpr std::string_view kTableLetters = "TPDXYZABCUVWIJQ";

// One line's words; false with `what` when a word is not a letter of the table and a number.
bool ReadToolLine(std::string_view line, double* tool, double* diameter, std::string* what) {
  *tool = -1;
  *diameter = 0;
  size_t i = 0;
  while (i < line.size()) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (kTableLetters.find(c) == std::string_view::npos) {
      *what = std::string("unexpected '") + line[i] + "'";
      return false;
    }
    const std::string number(line.substr(i + 1, 64));
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    if (end == number.c_str() || !std::isfinite(v)) {
      *what = std::string("the word ") + c + " has no number";
      return false;
    }
    if (c == 'T') *tool = v;
    if (c == 'D') *diameter = v;
    i += 1 + static_cast<size_t>(end - number.c_str());
  }
  return true;
}

}  // namespace

int ReadToolTableText(std::string_view text, const std::string& label,
                      std::map<int, double>* diameters, std::string* error) {
  std::istringstream in{std::string(text)};
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    const std::string_view words = std::string_view(line).substr(0, line.find(';'));
    double tool, diameter;
    std::string what;
    if (!ReadToolLine(words, &tool, &diameter, &what)) {
      *error = label + ":" + std::to_string(lineNumber) + ": " + what;
      return 0;
    }
    if (tool < 0 && words.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (!(tool >= 0) || tool != std::floor(tool) || tool > 99999999 || !(diameter >= 0)) {
      *error = label + ":" + std::to_string(lineNumber) +
               ": a tool needs its number T (a whole number from 0) and a diameter D from 0";
      return 0;
    }
    (*diameters)[static_cast<int>(tool)] = diameter;
  }
  return 1;
}

int ReadToolTable(const std::string& path, std::map<int, double>* diameters, std::string* error) {
  if (std::string refusal = NotARegularFile(path, "the tool table"); !refusal.empty()) {
    *error = refusal;
    return 0;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the tool table " + path;
    return 0;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ReadToolTableText(text.str(), path, diameters, error);
}

}  // namespace usipost::cli
