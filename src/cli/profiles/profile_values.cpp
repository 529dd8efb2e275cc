// The value check, one reader at a time: each value is cut where its reader cuts it and converted
// as the reader converts it, so what the check says is what an export reads.
#include "cli/profiles/profile_values.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "cli/text/text_escape.h"
#include "cli/profiles/key_catalogue.h"
#include "module/module_surface.h"

namespace usipost::cli {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Rest(const char* p) {
  std::string rest = p;
  while (!rest.empty() && IsBlank(rest.back())) rest.pop_back();
  return rest;
}

// What a number reads as: the integer readers clamp to 32 bits, the real ones keep a value out of
// range as their default.
struct NumberRead {
  bool converted = false;  // a number starts the text
  std::string value;       // as read
  const char* end;         // the first character not read
};

NumberRead ReadNumber(KeyKind kind, const char* text) {
  NumberRead read;
  char* end = nullptr;
  errno = 0;
  if (kind == KeyKind::Real || kind == KeyKind::RealList) {
    const double v = std::strtod(text, &end);
    read.value = errno == ERANGE ? "its default (out of range)" : FixedText(v, 9);
  } else {
    long v = std::strtol(text, &end, 0);
    v = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v;
    read.value = std::to_string(v);
  }
  read.converted = end != text;
  read.end = end;
  return read;
}

std::string Cut(const char* value, int length, int kept) {
  return std::string(value, static_cast<std::size_t>(length < kept ? length : kept));
}

std::string CutText(int length, int kept) {
  return "the value has " + std::to_string(length) + " characters; the reader keeps " +
         std::to_string(kept);
}

void CheckNumber(const ProfileKey& row, const std::string& text, bool cut, int length,
                 std::vector<std::string>& problems) {
  if (IsAbsentText(text.c_str())) {
    if (cut) problems.push_back(CutText(length, kNumberTextSize - 1) + ", which count as no value");
    return;
  }
  const NumberRead read = ReadNumber(row.kind, text.c_str());
  const std::string rest = Rest(read.end);
  std::string what = !read.converted ? "it does not start with a number and reads as 0"
                     : !rest.empty() ? "the number stops before " + QuotedText(rest) +
                                           " and reads as " + read.value
                     : cut           ? "reads as " + read.value
                                     : "";
  if (cut) {
    problems.push_back(CutText(length, kNumberTextSize - 1) + ": " + what);
  } else if (!what.empty()) {
    problems.push_back(what);
  }
}

// The list walk of the readers: each number is followed by exactly one separator; from the first
// place where no number starts, the items take their defaults.
void CheckList(const ProfileKey& row, const std::string& text, bool cut, int length,
               std::vector<std::string>& problems) {
  if (cut) problems.push_back(CutText(length, kListTextSize - 1));
  if (IsAbsentText(text.c_str())) return;
  const char* p = text.c_str();
  for (int k = 0; k < row.count; ++k) {
    const NumberRead read = ReadNumber(row.kind, p);
    if (!read.converted) {
      if (!Rest(p).empty()) {
        problems.push_back("item " + std::to_string(k + 1) + " (" + QuotedText(Rest(p)) +
                           ") is no number: it and the items after it take their defaults");
      }
      return;
    }
    p = *read.end != '\0' ? read.end + 1 : read.end;
  }
  if (!Rest(p).empty()) {
    problems.push_back(QuotedText(Rest(p)) + " after item " + std::to_string(row.count) +
                       " is never read");
  }
}

}  // namespace

void CheckValueReadsWhole(const ProfileKey& row, int listLine, const std::string& key,
                          const char* value, int length, int line, std::vector<Finding>& findings) {
  std::vector<std::string> problems;
  switch (listLine >= 0 ? KeyKind::Text : row.kind) {
    case KeyKind::Int:
    case KeyKind::Flag:
    case KeyKind::Real:
      CheckNumber(row, Cut(value, length, kNumberTextSize - 1), length > kNumberTextSize - 1,
                  length, problems);
      break;
    case KeyKind::IntList:
    case KeyKind::FlagList:
    case KeyKind::RealList:
      CheckList(row, Cut(value, length, kListTextSize - 1), length > kListTextSize - 1, length,
                problems);
      break;
    case KeyKind::Text:
      if (length > row.capacity) {
        problems.push_back(CutText(length, row.capacity) + ": " +
                           QuotedText(Cut(value, length, row.capacity)));
      }
      break;
    case KeyKind::TextList:
      if (length > kQuotedTextSize - 1) problems.push_back(CutText(length, kQuotedTextSize - 1));
      break;
    case KeyKind::BlockLines: break;  // the count key: GetProfileCount, checked with its list
  }
  for (std::string& text : problems) {
    findings.push_back({FindingKind::ValueRead, line, key, std::move(text)});
  }
}

}  // namespace usipost::cli
