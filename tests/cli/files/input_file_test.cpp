// Named inputs that never end are refused before they are read: a device (/dev/zero) or a FIFO
// given as a job, a program or a record file. Standard input ("-") stays allowed (pipes_test).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/cli_run.h"

namespace usipost::testing {
namespace {

using ::testing::HasSubstr;

TEST(InputFiles, DevicesAndFifosAreRefusedWithoutBlocking) {
  TempDir dir;
  const std::string examples = Quote(SourceDir() + "/examples");
  ASSERT_EQ(RunShell(dir, "mkfifo fifo && " + Cli() + " tools import " + examples +
                              "/tools.json --db tools.db")
                .status,
            0);
  for (const char* records : {"/dev/zero", "fifo"}) {
    WriteText(dir / (std::string(records[0] == '/' ? "zero" : "fifo") + ".json"),
              std::string(R"({"output_name": "J", "layers": [{"toolpaths": [{"name": "P1", )") +
                  R"("tool": "EM6", "records_file": ")" + records + R"("}]}]})");
  }
  WriteText(dir / "p.nc", "G0 X0 Y0 Z5\nG1 Z-1 F100\nX10\nM30\n");
  const std::string exportOf = " --profile " + examples +
                               "/machine.ini --section MILL3 --tools tools.db --out out";
  struct Case {
    std::string command;
    std::string told;
  } cases[] = {
      {"export fifo" + exportOf, "the job fifo is a FIFO, not a regular file"},
      {"export /dev/zero" + exportOf, "the job /dev/zero is a device, not a regular file"},
      {"export zero.json" + exportOf, "zero.json:1:94: record file /dev/zero is a device"},
      {"export fifo.json" + exportOf, "record file ./fifo is a FIFO, not a regular file"},
      {"import fifo -o j.json", "the program fifo is a FIFO, not a regular file"},
      {"import p.nc -o j.json --tool-table fifo", "the tool table fifo is a FIFO, not a regular file"},
      {"decode fifo", "the program fifo is a FIFO, not a regular file"},
      {"plot /dev/zero -o p.svg", "the program /dev/zero is a device, not a regular file"},
      {"view fifo -o p.html", "the program fifo is a FIFO, not a regular file"},
  };
  for (const Case& c : cases) {
    // A command that blocked would be ended by the timeout, with status 124.
    const CommandResult r = RunShell(dir, "timeout 20 " + Cli() + " " + c.command);
    EXPECT_NE(r.status, 124) << c.command << " blocked";
    EXPECT_NE(r.status, 0) << c.command;
    EXPECT_THAT(r.err, HasSubstr(c.told)) << c.command;
  }
  EXPECT_THAT(FilesIn(dir.path), ::testing::ElementsAre("fifo", "fifo.json", "p.nc",
                                                        "tools.db", "zero.json"));
}

}  // namespace
}  // namespace usipost::testing
