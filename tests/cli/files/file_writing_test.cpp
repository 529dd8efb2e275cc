// Every file the command writes goes through the one writer: a hidden file created anew and
// never through a link, renamed without replacing unless --force, and never over a folder, a
// device or a FIFO, --force or not. One table of the commands that write a file.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "cli/files/interruption.h"
#include "cli/files/replaced_file.h"
#include "cli/programs/listing.h"
#include "support/cli_run.h"

namespace usipost::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The examples exported into a folder, with the tool database: programs to read back.
class FileWriting : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandResult r = RunShell(dir, "cp -r " + Quote(SourceDir() + "/examples") + " ex && " +
                                        Cli() + " tools import ex/tools.json --db tools.db && " +
                                        Cli() + " export ex/job.json --profile ex/machine.ini "
                                        "--section MILL3 --tools tools.db --out out --quiet && "
                                        "mkdir t");
    ASSERT_EQ(r.status, 0) << r.err;
  }

  CommandResult Run(const std::string& args) { return RunCli(dir, args); }
  std::string In(const std::string& name) const { return dir.path + "/" + name; }

  TempDir dir;
};

// Each command that writes one file, with the file it writes: t/F.
struct Writer {
  const char* command;
  const char* file;
};

constexpr Writer kWriters[] = {
    {"plot out/PLATE-A12-2.nc -o t/F.svg", "t/F.svg"},
    {"view out/PLATE-A12-2.nc -o t/F.html", "t/F.html"},
    {"tools export --db tools.db --output t/F.json", "t/F.json"},
    {"import ex/part.nc -o t/F.json --quiet", "t/F.json"},
    {"export ex/job.json --profile ex/machine.ini --section MILL3 --tools tools.db --out t "
     "--name F --quiet --set TyUs=2",
     "t/F"},
};

TEST_F(FileWriting, AnExistingFileIsReplacedOnlyWithForce) {
  for (const Writer& w : kWriters) {
    WriteText(In(w.file), "mine\n");
    CommandResult kept = Run(w.command);
    EXPECT_NE(kept.status, 0) << w.command;
    EXPECT_THAT(kept.err, HasSubstr(std::string(w.file) + " already exists; use --force"))
        << w.command;
    EXPECT_EQ(ReadText(In(w.file)), "mine\n") << w.command;
    CommandResult replaced = Run(std::string(w.command) + " --force");
    EXPECT_EQ(replaced.status, 0) << w.command << "\n" << replaced.err;
    EXPECT_NE(ReadText(In(w.file)), "mine\n") << w.command;
    EXPECT_THAT(FilesIn(In("t")), ElementsAre(std::string(w.file).substr(2))) << w.command;
    std::remove(In(w.file).c_str());
  }
}

TEST_F(FileWriting, AFolderOrAFifoIsNeverReplacedAndNeverBlocks) {
  for (const Writer& w : kWriters) {
    for (const char* make : {"mkfifo", "mkdir"}) {
      ASSERT_EQ(RunShell(dir, std::string(make) + " " + w.file).status, 0);
      CommandResult r = Run(std::string(w.command) + " --force");
      EXPECT_NE(r.status, 0) << w.command << " over " << make;
      EXPECT_THAT(r.err, HasSubstr(std::string("cannot write ") + w.file + ": it is a"))
          << w.command << " over " << make;
      struct stat st;
      ASSERT_EQ(::lstat(In(w.file).c_str(), &st), 0);
      EXPECT_TRUE(make[2] == 'f' ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode)) << w.command;
      EXPECT_THAT(FilesIn(In("t")), ElementsAre(std::string(w.file).substr(2))) << w.command;
      RunShell(dir, std::string("rm -r ") + w.file);
    }
  }
}

TEST_F(FileWriting, ListingsAndViewsOfAnExportAreHeldToTheSameRule) {
  WriteText(In("t/PLATE-A12-1.nc.html"), "mine\n");
  const std::string exportTo =
      "export ex/job.json --profile ex/machine.ini --section MILL3 --tools tools.db --out t "
      "--quiet --view";
  CommandResult kept = Run(exportTo);
  EXPECT_EQ(kept.status, 2);
  EXPECT_THAT(kept.err, HasSubstr("t/PLATE-A12-1.nc.html already exists; use --force"));
  EXPECT_EQ(ReadText(In("t/PLATE-A12-1.nc.html")), "mine\n");
  std::remove(In("t/PLATE-A12-1.nc.html").c_str());
  ASSERT_EQ(RunShell(dir, "mkfifo t/PLATE-A12-3.nc.idx").status, 0);
  CommandResult fifo = Run(exportTo + " --force");
  EXPECT_EQ(fifo.status, 2);
  EXPECT_THAT(fifo.err, HasSubstr("cannot write t/PLATE-A12-3.nc.idx: it is a FIFO"));
}

// The view of an export was written at a fixed hidden name that a link could stand at: no file
// is written through a link placed at the names it used to take.
TEST_F(FileWriting, AnExportsViewIsNeverWrittenThroughALink) {
  WriteText(In("victim"), "kept\n");
  ASSERT_EQ(RunShell(dir, "ln -s ../victim t/.PLATE-A12-1.nc.html.tmp").status, 0);
  const CommandResult r = Run(
      "export ex/job.json --profile ex/machine.ini --section MILL3 --tools tools.db --out t "
      "--quiet --view");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(In("victim")), "kept\n");
  EXPECT_THAT(ReadText(In("t/PLATE-A12-1.nc.html")), HasSubstr("<html"));
}

TEST(OneWriter, AHiddenNameIsCreatedAnewAndNeverThroughALink) {
  TempDir dir;
  const std::string target = dir.path + "/target", link = dir.path + "/.hidden";
  WriteText(target, "kept\n");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  errno = 0;
  EXPECT_EQ(cli::CreateExclusiveFile(link), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadText(target), "kept\n");
  std::string hidden;
  const int fd = cli::CreateHiddenFileBeside(dir.path + "/final.nc", &hidden);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_THAT(hidden, HasSubstr("/.final.nc."));
  std::string error;
  // Published over nothing, then refused over the file now there unless replacing.
  ASSERT_TRUE(cli::PublishFile(hidden, dir.path + "/final.nc", false, &error)) << error;
  const int again = cli::CreateHiddenFileBeside(dir.path + "/final.nc", &hidden);
  ::close(again);
  EXPECT_FALSE(cli::PublishFile(hidden, dir.path + "/final.nc", false, &error));
  EXPECT_THAT(error, HasSubstr("final.nc already exists; use --force"));
  EXPECT_TRUE(cli::PublishFile(hidden, dir.path + "/final.nc", true, &error)) << error;
  EXPECT_THAT(cli::UnwritableFinalName("/dev/null"), HasSubstr("it is a device"));
}

// A watcher that sees an export's first hidden program may plant a link at the hidden name of
// its listing: the listing is created anew, so the open fails and the file linked to is kept.
TEST(OneWriter, AListingIsNeverWrittenThroughALinkAtItsHiddenName) {
  TempDir dir;
  const std::string target = dir.path + "/elsewhere", hidden = dir.path + "/.usipost-1-2.P.nc.idx";
  WriteText(target, "kept\n");
  ASSERT_EQ(::symlink(target.c_str(), hidden.c_str()), 0);
  cli::ListingWriter listing;
  EXPECT_FALSE(cli::OpenListing(listing, hidden, "\r\n"));
  EXPECT_EQ(ReadText(target), "kept\n");
}

// A second stop signal ends an export at once, and first removes the hidden files it knows of:
// those not yet published or removed. Run in a child process, which the signal ends.
TEST(OneWriter, ASecondStopSignalRemovesTheHiddenFilesStillBeingWritten) {
  TempDir dir;
  const std::string published = dir.path + "/published.nc";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    cli::CatchInterruptions();
    std::string a, b, error;
    ::close(cli::CreateHiddenFileBeside(dir.path + "/a.nc", &a));
    ::close(cli::CreateHiddenFileBeside(published, &b));
    ::close(cli::CreateExclusiveFile(dir.path + "/.listing.idx"));
    if (!cli::PublishFile(b, published, false, &error)) ::_exit(3);
    ::raise(SIGINT);  // noted
    if (cli::Interruption() != SIGINT) ::_exit(4);
    ::raise(SIGINT);  // ends the process
    ::_exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_THAT(FilesIn(dir.path), ElementsAre("published.nc"));
}

}  // namespace
}  // namespace usipost::testing
