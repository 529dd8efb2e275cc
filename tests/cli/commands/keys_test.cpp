// usipost keys run for real: the listing shows the table's numbered keys once with their range
// (docs/profile.md, its Markdown, is held in generated_docs_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "support/command_run.h"

namespace usipost::testing {
namespace {

TEST(KeysCommand, ListsKindCapacityDefaultConditionAndMeaning) {
  ScratchDir dir;
  const CommandResult r = RunUsipost({"keys"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  struct Row {
    const char* key;
    const char* rest;  // words that follow on its line
  };
  const Row rows[] = {
      {"NszEnd ", "\"\\r\\n\""},
      {"Mset<n> ", "(n = 0 to 49)"},
      {"ToolEchRSzf<n> ", "(n = 0 to 9)"},
      {"CylP1 ", "TypeAxe = 2"},
      {"Xyzszf ", "3 x 19"},
      {"HeadPcrNb, HeadPcrSz<n> ", "30 lines of 255"},
      {"AF ", "0.00001 (TyDri 1: 0.00002, TyDri 2: 0.000025)"},
  };
  for (const Row& row : rows) {
    const std::size_t at = r.out.find(std::string("\n") + row.key);
    ASSERT_NE(at, std::string::npos) << row.key;
    const std::string line = r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
    EXPECT_NE(line.find(row.rest), std::string::npos) << line;
  }
  EXPECT_EQ(r.out.find("Mset7 "), std::string::npos) << "numbered keys are listed once";
}

}  // namespace
}  // namespace usipost::testing
