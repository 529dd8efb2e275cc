// The code reference, the one list of the template codes: every row gives each letter it lists
// one handler (none for the interpreter's own), a letter runs the same handler in every row, and
// each listed word code is consumed whole by its handler, so the reference cannot name a code the
// language reads otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "module/blocks/code_reference.h"
#include "support/template_run.h"

namespace usipost {
namespace {

using test_support::TemplateRun;

// The codes of a row, with the characters a code reads after its letters made concrete.
std::vector<std::string> Samples(const CodeReference& row) {
  std::vector<std::string> samples;
  std::istringstream in(row.codes);
  for (std::string code; in >> code;) {
    const std::pair<const char*, const char*> fills[] = {{"<n>", "3"}, {"<e>", "0"}, {"<v>", "M"}};
    for (const auto& [placeholder, fill] : fills) {
      for (std::size_t at; (at = code.find(placeholder)) != std::string::npos;) {
        code.replace(at, std::strlen(placeholder), fill);
      }
    }
    samples.push_back(code);
  }
  return samples;
}

constexpr char kFrameLetters[] = "n@";  // codes of the interpreter's own rows

TEST(CodeReference, RowsBelongToGroupsAndEveryGroupHasRows) {
  std::set<std::string> groups, used;
  for (const CodeGroup& group : CodeGroups()) groups.insert(group.id);
  for (const CodeReference& row : CodeReferences()) {
    EXPECT_TRUE(groups.count(row.group)) << row.codes << " in unknown group " << row.group;
    EXPECT_GT(std::strlen(row.prints), 0u) << row.codes;
    used.insert(row.group);
  }
  EXPECT_EQ(used, groups);
}

TEST(CodeReference, EveryRowGivesEachOfItsLettersTheOneHandlerOfThatLetter) {
  std::set<char> listed;
  for (const CodeReference& row : CodeReferences()) {
    std::string letters;  // in the order they first appear
    for (const std::string& code : Samples(row)) {
      if (letters.find(code[0]) == std::string::npos) letters += code[0];
    }
    ASSERT_LE(letters.size(), 3u) << row.codes;
    for (std::size_t k = 0; k < 3; ++k) {
      const bool frame = k < letters.size() && std::strchr(kFrameLetters, letters[k]) != nullptr;
      if (k >= letters.size() || frame) {
        EXPECT_EQ(row.runs[k], nullptr) << row.codes << " handler " << k;
        continue;
      }
      EXPECT_NE(row.runs[k], nullptr) << row.codes << " gives " << letters[k] << " no handler";
      EXPECT_EQ(row.runs[k], WordCodeHandler(letters[k])) << row.codes << ": " << letters[k]
                                                          << " runs two handlers";
    }
    listed.insert(letters.begin(), letters.end());
  }
  for (const char* c = kFrameLetters; *c != '\0'; ++c) {
    EXPECT_TRUE(listed.count(*c)) << *c;
    EXPECT_EQ(WordCodeHandler(*c), nullptr) << *c;
  }
  EXPECT_EQ(WordCodeHandler('q'), nullptr);  // an ordinary character
  EXPECT_EQ(WordCodeHandler('X'), nullptr);
}

TEST(CodeReference, EachWordCodeIsConsumedWholeByItsHandler) {
  TemplateRun run;
  run.OpenToolpath();
  run.OpenOutputFile();
  for (const CodeReference& row : CodeReferences()) {
    for (const std::string& code : Samples(row)) {
      const CodeHandler handler = WordCodeHandler(code[0]);
      if (handler == nullptr) continue;  // the interpreter's own codes
      EXPECT_EQ(run.RunCode(handler, code.c_str()).consumed, static_cast<int>(code.size())) << code;
    }
  }
}

}  // namespace
}  // namespace usipost
