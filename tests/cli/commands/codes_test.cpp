// usipost codes run for real: every code listed with what it prints and reads, and every profile
// key a code is said to read is one the module reads.
#include <gtest/gtest.h>

#include <string>

#include "module/blocks/code_reference.h"
#include "cli/profiles/key_catalogue.h"
#include "support/command_run.h"

namespace usipost::testing {
namespace {

TEST(CodesCommand, EveryKeyACodeReadsIsAProfileKey) {
  for (const CodeReference& row : CodeReferences()) {
    std::string keys = row.keys;
    for (std::size_t from = 0; from < keys.size();) {
      std::size_t to = keys.find(", ", from);
      if (to == std::string::npos) to = keys.size();
      std::string key = keys.substr(from, to - from);
      const std::size_t n = key.find("<n>");
      if (n != std::string::npos) key.replace(n, 3, "1");  // a numbered key, by its member 1
      EXPECT_NE(cli::FindKnownKey(key), nullptr) << row.codes << ": " << key;
      from = to + 2;
    }
  }
}

TEST(CodesCommand, ListsEachCodeWithWhatItPrintsAndReads) {
  ScratchDir dir;
  const CommandResult r = RunUsipost({"codes"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nTool words\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  tx<n> "), std::string::npos);
  EXPECT_NE(r.out.find("the program-end word [PendSz0, PendSz1, PendSzf]\n"), std::string::npos);
  EXPECT_EQ(RunUsipost({"codes", "extra"}, dir).status, 2);
}

}  // namespace
}  // namespace usipost::testing
