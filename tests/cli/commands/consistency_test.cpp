// The commands agree with each other: import keeps existing files as export does, conflicting
// options and files of the wrong kind are refused naming both, counts take their plural, wear
// is in fixed notation and copies count from 1, and check shows the defaults that keys lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/cli_run.h"

namespace usipost::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class Consistency : public ::testing::Test {
 protected:
  void SetUp() override {
    RunShell(dir, "cp -r " + Quote(SourceDir() + "/examples") + " ex");
  }
  CommandResult Run(const std::string& args) { return RunCli(dir, args); }
  TempDir dir;
};

TEST_F(Consistency, ImportKeepsAnExistingJobUnlessForced) {
  WriteText(dir / "part.json", "mine");
  CommandResult refused = Run("import ex/part.nc -o part.json");
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("usipost: error: part.json already exists; use --force"));
  EXPECT_EQ(ReadText(dir / "part.json"), "mine");
  // A record file in the way is kept too, and the job that would name it is not written.
  WriteText(dir / "big.1.rec", "mine");
  CommandResult records = Run("import ex/part.nc -o big.json --records-threshold 1");
  EXPECT_EQ(records.status, 1);
  EXPECT_THAT(records.err, HasSubstr("big.1.rec already exists; use --force"));
  EXPECT_EQ(ReadText(dir / "big.1.rec"), "mine");
  EXPECT_THAT(FilesIn(dir.path), Not(::testing::Contains("big.json")));

  EXPECT_EQ(Run("import ex/part.nc -o part.json --force --quiet").status, 0);
  EXPECT_THAT(ReadText(dir / "part.json"), HasSubstr("\"output_name\": \"part\""));
}

TEST_F(Consistency, ConflictsAndWrongKindsOfFileAreRefusedNamingBoth) {
  ASSERT_EQ(Run("import ex/part.nc -o part.json --quiet").status, 0);
  struct Case {
    const char* args;
    const char* err;
  } cases[] = {
      {"decode part.json", "part.json is a job file (JSON), not a machine program"},
      {"plot part.json -o p.svg", "part.json is a job file (JSON), not a machine program"},
      {"decode x.nc --csv --json", "--csv and --json exclude each other"},
      {"decode x.nc --listing x.idx --no-listing", "--listing and --no-listing exclude each other"},
      {"plot x.nc -o x.svg --block-end '\\n' --profile ex/machine.ini --section MILL3",
       "--block-end and --profile exclude each other"},
  };
  for (const Case& c : cases) {
    CommandResult r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_THAT(r.err, HasSubstr(std::string("usipost: error: ") + c.err)) << c.args;
  }
}

TEST_F(Consistency, SummariesCountInTheSingularAndCopiesFromOne) {
  // A tool whose life prints with an exponent in the shortest notation.
  WriteText(dir / "tools.json", R"({"tools": [{"name": "T3", "kind": "flat", "dim0": 0.003,
    "max_cut_depth": 0.001, "feed_cut": 1, "copies": [{"t": 3, "d": 3, "life": 8000000, "used": 0}]}]})");
  ASSERT_EQ(Run("tools import tools.json --db tools.db").status, 0);
  WriteText(dir / "one.nc", "(cut)\nT3 M6\nG21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F100\nG1 X10\nG0 Z5\nM30\n");
  CommandResult r = Run("export one.nc --profile ex/machine.ini --section MILL3 --tools tools.db "
                        "--out out");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\n1 toolpath in 1 layer, "));
  EXPECT_THAT(r.out, HasSubstr("tool T3 copy 1: "));
  EXPECT_THAT(Run("tools list --db tools.db").out, HasSubstr(" of 8000000"));
  EXPECT_THAT(Run("tools show T3 --db tools.db").out, HasSubstr("\n   1      3      3       8000000"));
}

TEST_F(Consistency, CheckShowsTheDefaultsKeysLists) {
  const std::string keys = Run("keys").out;
  const std::string check = Run("check --profile ex/machine.ini --section MILL3").out;
  for (const char* key : {"MatAxeA", "MatAxeB", "MatAxeC", "CylMinusModuloZeroIsValModulo"}) {
    // keys: "NAME  kind  capacity  default ..."; check: "NAME = value origin".
    const std::size_t k = keys.find("\n" + std::string(key) + " ");
    const std::size_t c = check.find("  " + std::string(key) + " ");
    ASSERT_NE(k, std::string::npos) << key;
    ASSERT_NE(c, std::string::npos) << key;
    const std::string shown = check.substr(check.find("= ", c) + 2, 10);
    EXPECT_THAT(keys.substr(k, keys.find('\n', k + 1) - k),
                HasSubstr("  " + shown.substr(0, shown.find("  ")) + "  "))
        << key;
  }
  // The Z checks by message number.
  EXPECT_LT(check.find(" 56  "), check.find(" 57  "));
}

}  // namespace
}  // namespace usipost::testing
