// The references in docs/ are the output of the commands that make them from the module's tables:
// a whole page, or the marked tables of a page whose prose is written by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/command_run.h"

namespace usipost::testing {
namespace {

constexpr char kRegionStart[] = "<!-- codes: ";
constexpr char kRegionEnd[] = "<!-- end codes -->\n";

// The marked tables of a page, markers included, joined by blank lines.
std::string MarkedTables(const std::string& doc) {
  std::string regions;
  for (std::size_t at = doc.find(kRegionStart); at != std::string::npos;
       at = doc.find(kRegionStart, at)) {
    const std::size_t end = doc.find(kRegionEnd, at);
    if (end == std::string::npos) return regions + "<unclosed region>";
    if (!regions.empty()) regions += "\n";
    regions += doc.substr(at, end + std::strlen(kRegionEnd) - at);
    at = end;
  }
  return regions;
}

TEST(GeneratedDocs, EachReferenceIsItsCommandsMarkdown) {
  struct Row {
    const char* command;
    const char* page;
    bool marked;  // only the marked tables are generated
  } rows[] = {
      {"keys", "docs/profile.md", false},
      {"messages", "docs/messages.md", false},
      {"codes", "docs/templates.md", true},
  };
  const char* source = std::getenv("USIPOST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  ScratchDir dir;
  for (const Row& row : rows) {
    const CommandResult r = RunUsipost({row.command, "--markdown"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = ReadFileBytes(std::string(source) + "/" + row.page);
    EXPECT_EQ(row.marked ? MarkedTables(page) : page, r.out)
        << row.page << " is out of date: regenerate it with usipost " << row.command
        << " --markdown" << (row.marked ? ", each marked table from its part" : "");
  }
}

}  // namespace
}  // namespace usipost::testing
