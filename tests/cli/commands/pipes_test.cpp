// The command in pipes: "-" reads a job or a G-code program from standard input and writes the
// job, the tool file or the picture to standard output; a lost standard output fails the command
// with the reason; a file cut short (its size limit met) never appears under its final name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/cli_run.h"

namespace usipost::testing {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The examples exported into a folder, with the tool database: programs to read back.
class Pipes : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandResult r = RunShell(dir, "cp -r " + Quote(SourceDir() + "/examples") + " ex && " +
                                        Cli() + " tools import ex/tools.json --db tools.db && " +
                                        Cli() + " export ex/job.json --profile ex/machine.ini "
                                        "--section MILL3 --tools tools.db --out out --quiet");
    ASSERT_EQ(r.status, 0) << r.err;
  }

  CommandResult Run(const std::string& args) { return RunCli(dir, args); }

  const std::string exportTo = " --profile ex/machine.ini --section MILL3 --tools tools.db ";
  TempDir dir;
};

TEST_F(Pipes, ALostStandardOutputFailsWithItsReason) {
  for (const char* args :
       {"decode out/PLATE-A12-2.nc", "decode out/PLATE-A12-2.nc --json", "keys",
        "tools export --db tools.db", "tools list --db tools.db", "plot out/PLATE-A12-2.nc -o -",
        "plot out/PLATE-A12-2.nc -o - --format pdf", "plot out/PLATE-A12-2.nc -o - --format png",
        "import ex/part.nc -o - --quiet", "check --profile ex/machine.ini --section MILL3"}) {
    CommandResult r = Run(std::string(args) + " > /dev/full");
    EXPECT_EQ(r.status, 1) << args;
    const std::string told =
        "usipost: error: cannot write to standard output: No space left on device\n";
    EXPECT_THAT(r.err, HasSubstr(told)) << args;
    // Told once, and with no other reason beside it.
    EXPECT_EQ(r.err.find(told), r.err.rfind(told)) << args << "\n" << r.err;
    EXPECT_EQ(r.err.find("cannot write", r.err.find(told) + told.size()), std::string::npos)
        << args << "\n" << r.err;
  }
}

// Runs `usipost ARGS` with standard output a pipe whose reader has gone, and stderr into `err`:
// the wait status.
int RunIntoClosedPipe(const std::vector<std::string>& args, const std::string& err) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  ::close(ends[0]);  // the reader is gone before the first write
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t pid = SpawnCli(args, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  int status = -1;
  if (pid > 0) ::waitpid(pid, &status, 0);
  return status;
}

TEST_F(Pipes, AReaderThatClosesThePipeEndsTheCommandQuietly) {
  const std::vector<std::vector<std::string>> commands = {
      {"keys"}, {"decode", dir / "out/PLATE-A12-2.nc"}, {"tools", "export", "--db", dir / "tools.db"},
      {"plot", dir / "out/PLATE-A12-2.nc", "-o", "-"}};
  for (const std::vector<std::string>& args : commands) {
    const int status = RunIntoClosedPipe(args, dir / "err.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[0] << " " << status;
    EXPECT_EQ(ReadText(dir / "err.txt"), "") << args[0];
  }
}

TEST_F(Pipes, JobsAndProgramsComeFromStandardInput) {
  // A job without record files, since those are found beside the job file.
  CommandResult imported = Run("import - < ex/part.nc");
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_THAT(imported.out, StartsWith("{\n"));
  EXPECT_THAT(imported.err, HasSubstr("imported standard input: 29 lines, 2 toolpaths in 1 layer"));

  CommandResult job = RunShell(dir, Cli() + " import ex/part.nc -o - --quiet | " + Cli() +
                                        " export -" + exportTo + "--out a --quiet");
  EXPECT_EQ(job.status, 0) << job.err;
  CommandResult program =
      RunShell(dir, "cat ex/part.nc | " + Cli() + " export -" + exportTo + "--out b --quiet");
  EXPECT_EQ(program.status, 0) << program.err;
  EXPECT_THAT(FilesIn(dir / "a"), ::testing::ElementsAre("part-1.nc", "part-2.nc"));
  EXPECT_THAT(FilesIn(dir / "b"), ::testing::ElementsAre("stdin-1.nc", "stdin-2.nc"));
  CommandResult decoded = RunShell(dir, "cat out/PLATE-A12-1.nc | " + Cli() + " decode - --csv");
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(decoded.out, Run("decode out/PLATE-A12-1.nc --csv --no-listing").out);
}

TEST_F(Pipes, PicturesAndToolFilesGoToStandardOutput) {
  CommandResult svg = Run("plot out/PLATE-A12-2.nc -o -");
  EXPECT_EQ(svg.status, 0) << svg.err;
  EXPECT_THAT(svg.out, StartsWith("<?xml"));
  EXPECT_THAT(svg.err, StartsWith("standard output: 1 toolpath,"));
  EXPECT_THAT(Run("plot out/PLATE-A12-2.nc -o - --format pdf").out, StartsWith("%PDF-"));
  EXPECT_EQ(Run("tools export --db tools.db --output -").out, Run("tools export --db tools.db").out);
}

// A size limit on files (ulimit -f, with SIGXFSZ ignored so the write fails with EFBIG) cuts
// every write short: the command fails and leaves nothing, not even its hidden file.
TEST_F(Pipes, AFileCutShortNeverAppearsUnderItsName) {
  // (The tool export writes its file the same way, but its database cannot open under the limit.)
  for (const char* args :
       {"plot out/PLATE-A12-2.nc -o pics/p.svg", "import ex/part.nc -o pics/part.json"}) {
    RunShell(dir, "rm -rf pics && mkdir pics");
    CommandResult r = RunShell(dir, "trap '' XFSZ; ulimit -f 1; " + Cli() + " " + args);
    EXPECT_EQ(r.status, 1) << args << r.err;
    EXPECT_THAT(r.err, HasSubstr("usipost: error: ")) << args;
    EXPECT_THAT(FilesIn(dir / "pics"), IsEmpty()) << args;
  }
}

TEST_F(Pipes, WritesThroughNoLinkStandingUnderTheFinalName) {
  // The picture is written beside its name and renamed over it, so a link to a full device
  // standing there is replaced with --force, not written through; without it, it stays.
  RunShell(dir, "ln -s /dev/full out/p.svg");
  CommandResult kept = Run("plot out/PLATE-A12-2.nc -o out/p.svg");
  EXPECT_EQ(kept.status, 1);
  EXPECT_THAT(kept.err, HasSubstr("out/p.svg already exists; use --force to replace it"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "out/p.svg"));
  CommandResult r = Run("plot out/PLATE-A12-2.nc -o out/p.svg --force");
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(std::filesystem::is_symlink(dir / "out/p.svg"));
  EXPECT_THAT(ReadText(dir / "out/p.svg"), AllOf(StartsWith("<?xml"), HasSubstr("</svg>")));
}

}  // namespace
}  // namespace usipost::testing
