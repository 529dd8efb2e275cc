// The tour of README.md runs as written: its code block, taken from the README itself, runs top
// to bottom in a copy of the examples beside what examples/run leaves in out/, with the command
// reached as the tour says (build/bin on the PATH).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/cli_run.h"

namespace usipost::testing {
namespace {

// The first ```sh block after the heading.
std::string CodeBlockAfter(const std::string& text, const std::string& heading) {
  const std::size_t at = text.find("\n" + heading + "\n");
  if (at == std::string::npos) return "";
  const std::size_t start = text.find("```sh\n", at);
  const std::size_t end = text.find("\n```\n", start);
  if (start == std::string::npos || end == std::string::npos) return "";
  return text.substr(start + 6, end - start - 5);
}

TEST(ReadmeTour, RunsAsWrittenAfterTheExampleRun) {
  const std::string tour = CodeBlockAfter(ReadText(SourceDir() + "/README.md"), "## A tour of the commands");
  ASSERT_THAT(tour, ::testing::HasSubstr("usipost export"));
  TempDir dir;
  // The source tree as the tour sees it: the examples, and build/bin holding the command (its
  // module is found beside the real program).
  std::filesystem::create_directories(dir / "build/bin");
  std::filesystem::create_symlink(Cli(), dir / "build/bin/usipost");
  std::filesystem::copy(SourceDir() + "/examples", dir / "examples",
                        std::filesystem::copy_options::recursive);
  // What examples/run leaves in out/: the tool database with the wear of one export, the
  // programs with their listings, decoded listings and plots.
  CommandResult setup = RunShell(
      dir, "set -e; u=build/bin/usipost; mkdir out; $u tools import examples/tools.json --db "
           "out/tools.db; $u export examples/job.json --profile examples/machine.ini --section "
           "MILL3 --tools out/tools.db --out out --listing --force; for p in out/*.nc; do "
           "$u decode $p > ${p%.nc}.txt; $u plot $p -o ${p%.nc}.svg; done");
  ASSERT_EQ(setup.status, 0) << setup.err;

  WriteText(dir / "tour.sh", tour);
  // Each command stops the tour when it fails, and says which it was. The tour runs twice in a
  // row, as the README says it may: the second run meets the files of the first.
  for (int run = 1; run <= 2; ++run) {
    CommandResult r = RunShell(dir, "PATH=/usr/bin:/bin bash -e -o pipefail -x tour.sh");
    EXPECT_EQ(r.status, 0) << "run " << run << "\n"
                           << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    EXPECT_THAT(r.out, ::testing::HasSubstr("dim0 (m)")) << "tools list names its units";
  }
  for (const char* made : {"out/tour/PLATE-A12-1.nc", "out/tour/part-1.nc", "out/tour/part-1.nc.idx",
                           "out/tour/piped/part-1.nc", "out/tour/part-1.pdf",
                           "out/tour/PLATE-A12-1.svg", "out/tour/tools-now.json", "out/tour/tools.db"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / made)) << made;
  }
}

}  // namespace
}  // namespace usipost::testing
