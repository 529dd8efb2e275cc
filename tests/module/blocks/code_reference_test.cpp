// The code reference held against the interpreter: every code it lists begins with a letter the
// dispatch knows, every code letter of the dispatch is listed, and each listed word code is
// consumed whole by its handler, so the reference cannot name a code the language reads otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "module/blocks/code_reference.h"
#include "module/blocks/word_codes.h"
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

CodeHandler HandlerOf(char letter) {
  for (int i = 0; i < kWordCodeCount; ++i) {
    if (kWordCodes[i].letter == letter) return kWordCodes[i].handler;
  }
  return nullptr;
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

TEST(CodeReference, ListsTheCodesOfEveryLetterTheDispatchKnows) {
  std::set<char> listed;
  for (const CodeReference& row : CodeReferences()) {
    for (const std::string& code : Samples(row)) {
      const char letter = code[0];
      EXPECT_TRUE(HandlerOf(letter) != nullptr || std::strchr(kFrameLetters, letter) != nullptr)
          << code << " starts with no code letter";
      listed.insert(letter);
    }
  }
  for (int i = 0; i < kWordCodeCount; ++i) {
    EXPECT_TRUE(listed.count(kWordCodes[i].letter)) << kWordCodes[i].letter << " is not listed";
  }
  for (const char* c = kFrameLetters; *c != '\0'; ++c) EXPECT_TRUE(listed.count(*c)) << *c;
}

TEST(CodeReference, EachWordCodeIsConsumedWholeByItsHandler) {
  TemplateRun run;
  run.OpenToolpath();
  run.OpenOutputFile();
  for (const CodeReference& row : CodeReferences()) {
    for (const std::string& code : Samples(row)) {
      const CodeHandler handler = HandlerOf(code[0]);
      if (handler == nullptr) continue;  // the interpreter's own codes
      EXPECT_EQ(run.RunCode(handler, code.c_str()).consumed, static_cast<int>(code.size())) << code;
    }
  }
}

}  // namespace
}  // namespace usipost
