// A publication cut short after its booking (a kill between the commit and the renames) is
// finished by the next export that uses the database, and the leftovers of exports no longer
// running are removed, but never a file a booked publication still has to rename.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/publishing/export_identity.h"
#include "cli/tooldb/tool_database.h"
#include "support/cli_run.h"

namespace usipost::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// An export that no longer runs: no process has this id (ids stop at 2^22).
constexpr const char* kGoneExport = "99999999-12345";

TEST(Publication, ABookedPublicationCutShortIsFinishedByTheNextExport) {
  TempDir dir;
  const std::string examples = SourceDir() + "/examples";
  ASSERT_EQ(RunCli(dir, "tools import " + Quote(examples + "/tools.json") + " --db tools.db").status,
            0);
  std::filesystem::create_directory(dir / "out");
  const std::string booked = dir / ("out/.usipost-" + std::string(kGoneExport) + ".OLD-1.nc");
  const std::string dropped = dir / ("out/.usipost-" + std::string(kGoneExport) + ".OLD-2.nc");
  WriteText(booked, "booked program");
  WriteText(dropped, "never booked");
  {
    cli::ToolDatabase db;
    std::string error;
    ASSERT_TRUE(cli::OpenToolDatabase(db, dir / "tools.db", cli::OpenMode::MustExist, 1000, &error));
    ASSERT_TRUE(cli::BookSavedTools(db, kGoneExport, {{booked, dir / "out/OLD-1.nc", false}}, {},
                                    &error))
        << error;
    // A row no publication makes (a file that is not a temporary one of that export) is never
    // carried out.
    WriteText(dir / "out/notes.txt", "mine");
    ASSERT_TRUE(cli::BookSavedTools(db, "88888888-1", {{dir / "out/notes.txt", dir / "out/x", true}},
                                    {}, &error))
        << error;
  }
  EXPECT_FALSE(cli::ExportRunning(kGoneExport));

  const CommandResult r =
      RunCli(dir, "export " + Quote(examples + "/job.json") + " --profile " +
                      Quote(examples + "/machine.ini") + " --section MILL3 --tools tools.db " +
                      "--out out --quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("finished the publication of 1 files an earlier export had booked"));
  EXPECT_THAT(r.err, HasSubstr("removed 1 temporary files (12 bytes)"));
  EXPECT_EQ(ReadText(dir / "out/OLD-1.nc"), "booked program");
  EXPECT_THAT(FilesIn(dir / "out"), ElementsAre("OLD-1.nc", "PLATE-A12-1.nc", "PLATE-A12-2.nc",
                                                "PLATE-A12-3.nc", "PLATE-A12-4.nc", "notes.txt"));

  // The finished publication's rows went with the new export's booking; its own stay.
  cli::ToolDatabase db;
  std::string error;
  ASSERT_TRUE(cli::OpenToolDatabase(db, dir / "tools.db", cli::OpenMode::MustExist, 1000, &error));
  std::vector<cli::PendingPublication> left;
  ASSERT_TRUE(cli::ReadPublications(db, &left, &error)) << error;
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].exportId, "88888888-1");
  EXPECT_NE(left[1].exportId, kGoneExport);  // the new export's own
  EXPECT_EQ(left[1].renames.size(), 4u);
}

// A booked publication whose final name someone else has taken since can never be finished: the
// next export settles it once (its wear taken back, its file kept as FILE.partial, one message),
// and no export after it tries again.
TEST(Publication, APublicationThatCanNoLongerBeFinishedIsSettledOnce) {
  TempDir dir;
  const std::string examples = SourceDir() + "/examples";
  ASSERT_EQ(RunCli(dir, "tools import " + Quote(examples + "/tools.json") + " --db tools.db").status,
            0);
  std::filesystem::create_directory(dir / "out");
  const std::string booked = dir / ("out/.usipost-" + std::string(kGoneExport) + ".OLD-1.nc");
  WriteText(booked, "booked program");
  double before = 0;
  {
    cli::ToolDatabase db;
    std::string error;
    ASSERT_TRUE(cli::OpenToolDatabase(db, dir / "tools.db", cli::OpenMode::MustExist, 1000, &error));
    TOutil tool;
    ASSERT_EQ(cli::GetTool(db, "EM6", &tool, &error), 1) << error;
    before = tool.copyUsed[0];
    tool.copyUsed[0] += 2.5;
    cli::SaveTool(db, "EM6", tool);
    ASSERT_EQ(cli::BookSavedTools(db, kGoneExport, {{booked, dir / "out/OLD-1.nc", false}}, {},
                                  &error),
              1)
        << error;
  }
  WriteText(dir / "out/OLD-1.nc", "someone else's");
  const std::string exportTo = "export " + Quote(examples + "/job.json") + " --profile " +
                               Quote(examples + "/machine.ini") +
                               " --section MILL3 --tools tools.db --out out --quiet --force";
  const CommandResult settled = RunCli(dir, exportTo);
  ASSERT_EQ(settled.status, 0) << settled.err;
  EXPECT_EQ(settled.err, "usipost: the publication of an earlier export could not be finished: " +
                             dir / "out/OLD-1.nc" +
                             " is taken by another file; the tool wear it booked was taken back "
                             "(tool EM6 copy 1 2.5), and its files were kept as " +
                             dir / "out/OLD-1.nc.partial\n");
  EXPECT_EQ(ReadText(dir / "out/OLD-1.nc"), "someone else's");
  EXPECT_EQ(ReadText(dir / "out/OLD-1.nc.partial"), "booked program");

  const CommandResult after = RunCli(dir, exportTo);
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.err, "");
  cli::ToolDatabase db;
  std::string error;
  ASSERT_TRUE(cli::OpenToolDatabase(db, dir / "tools.db", cli::OpenMode::MustExist, 1000, &error));
  std::vector<cli::PendingPublication> left;
  ASSERT_TRUE(cli::ReadPublications(db, &left, &error)) << error;
  for (const cli::PendingPublication& pub : left) EXPECT_NE(pub.exportId, kGoneExport);
  // The wear of EM6 is that of the two later exports, as the same two exports book it in a copy
  // of the database that never held the settled publication.
  ASSERT_EQ(RunCli(dir, "tools import " + Quote(examples + "/tools.json") + " --db ref.db").status,
            0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(RunCli(dir, "export " + Quote(examples + "/job.json") + " --profile " +
                              Quote(examples + "/machine.ini") +
                              " --section MILL3 --tools ref.db --out ref --quiet --force")
                  .status,
              0);
  }
  cli::ToolDatabase ref;
  ASSERT_TRUE(cli::OpenToolDatabase(ref, dir / "ref.db", cli::OpenMode::MustExist, 1000, &error));
  TOutil settledTool, refTool;
  ASSERT_EQ(cli::GetTool(db, "EM6", &settledTool, &error), 1) << error;
  ASSERT_EQ(cli::GetTool(ref, "EM6", &refTool, &error), 1) << error;
  EXPECT_GT(refTool.copyUsed[0], before);
  EXPECT_DOUBLE_EQ(settledTool.copyUsed[0], refTool.copyUsed[0]);
}

// The order of a publication as the system sees it: every file synced before the first rename,
// and the folder synced after the last, so that a power cut never leaves a name without its
// bytes nor a published name that is lost again. Traced with strace where it can run.
TEST(Publication, TheFilesAreSyncedBeforeTheRenamesAndTheFolderAfter) {
  TempDir dir;
  const std::string examples = SourceDir() + "/examples";
  ASSERT_EQ(RunCli(dir, "tools import " + Quote(examples + "/tools.json") + " --db tools.db").status,
            0);
  const CommandResult traced = RunShell(
      dir, "strace -f -qq -e trace=fsync,renameat2,rename,link,openat -o trace.txt " + Quote(Cli()) +
               " export " + Quote(examples + "/job.json") + " --profile " +
               Quote(examples + "/machine.ini") + " --section MILL3 --tools tools.db --out out --quiet");
  if (traced.status != 0 && !std::filesystem::exists(dir / "out/PLATE-A12-4.nc"))
    GTEST_SKIP() << "strace cannot trace here: " << traced.err;
  std::istringstream trace(ReadText(dir / "trace.txt"));
  std::vector<std::string> events;  // "sync NAME", "rename NAME", "sync-folder"
  std::map<std::string, std::string> opened;  // descriptor -> path
  for (std::string line; std::getline(trace, line);) {
    const std::size_t quote = line.find('"');
    const std::string path =
        quote == std::string::npos ? "" : line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
    const std::size_t equals = line.rfind("= ");
    const std::string result = equals == std::string::npos ? "" : line.substr(equals + 2);
    if (line.find("openat(") != std::string::npos && path.rfind("out", 0) == 0) opened[result] = path;
    if (line.find("renameat2(") != std::string::npos && path.rfind("out/", 0) == 0)
      events.push_back("rename");
    const std::size_t sync = line.find("fsync(");
    if (sync != std::string::npos) {
      const std::string fd = line.substr(sync + 6, line.find(')', sync) - sync - 6);
      if (opened.count(fd) != 0) events.push_back(opened[fd] == "out" ? "sync-folder" : "sync");
    }
  }
  ASSERT_FALSE(events.empty()) << ReadText(dir / "trace.txt");
  const auto firstRename = std::find(events.begin(), events.end(), "rename");
  const auto lastRename = std::find(events.rbegin(), events.rend(), "rename").base();
  EXPECT_EQ(std::count(events.begin(), firstRename, std::string("sync")), 4);
  EXPECT_EQ(std::count(firstRename, lastRename, std::string("rename")), 4);
  EXPECT_EQ(std::count(lastRename, events.end(), std::string("sync-folder")), 1);
}

TEST(ExportIdentity, TemporaryNamesTellTheirExport) {
  EXPECT_EQ(cli::ExportIdOf(".usipost-123-456.PART-1.nc"), "123-456");
  EXPECT_EQ(cli::ExportIdOf(".usipost-123-456.PART-1.nc.idx"), "123-456");
  EXPECT_EQ(cli::ExportIdOf(".usipost-123.PART-1.nc"), "");   // no start time
  EXPECT_EQ(cli::ExportIdOf(".usipost-12a-456.PART.nc"), "");  // not a process id
  EXPECT_EQ(cli::ExportIdOf(".PART-1.nc.Ab12Cd"), "");         // not ours
  EXPECT_EQ(cli::ExportIdOf("PART-1.nc"), "");
  EXPECT_TRUE(cli::ExportRunning(cli::ThisExportId()));
  EXPECT_EQ(cli::ExportIdOf(cli::TemporaryName("x.nc")), cli::ThisExportId());
}

// The id holds the process's start time (field 22 of its stat line), which never changes while
// it runs; the field after it is the process's size, which does, and would make a running export
// look stopped to the next one.
TEST(ExportIdentity, TheIdHoldsTheStartTimeOfTheProcess) {
  const std::string stat = ReadText("/proc/self/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string field;
  for (int number = 3; number <= 22; ++number) fields >> field;  // state is field 3
  EXPECT_EQ(cli::ThisExportId(), std::to_string(::getpid()) + "-" + field);
  std::vector<std::string> grown(1 << 20, "x");  // the process's size changes, its id does not
  EXPECT_TRUE(cli::ExportRunning(cli::ThisExportId()));
}

// A second Ctrl-C or a kill during an import leaves its temporary folder in TMPDIR; the next
// command that makes one removes the folders of processes no longer running, and only those.
TEST(ExportIdentity, TemporaryFoldersOfStoppedExportsAreRemovedByTheNext) {
  TempDir dir;
  const std::string tmp = dir / "tmp";
  const std::string pid = std::to_string(::getpid());
  const std::string dead = tmp + "/usipost-export-" + pid + "-1-Ab12Cd";  // this pid, not its start
  const std::string alive = tmp + "/usipost-export-" + cli::ThisExportId() + "-Zz99Yy";
  const std::string foreign = tmp + "/usipost-export-notours";
  for (const std::string& folder : {dead, alive, foreign}) std::filesystem::create_directories(folder);
  WriteText(dead + "/part.1.rec.part", "12345");
  WriteText(dead + "/part.json.part", "678");
  WriteText(alive + "/part.json", "{}");
  CommandResult r = RunShell(dir, "printf 'G0 X1 Y2 Z3\\nG1 X4 F100\\n' | TMPDIR=" + Quote(tmp) +
                                      " " + Quote(Cli()) + " import - -o job.json --quiet");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("removed 2 temporary files (8 bytes) that stopped exports left in"));
  EXPECT_THAT(FilesIn(tmp), ElementsAre(std::filesystem::path(alive).filename().string(),
                                        "usipost-export-notours"));
}

}  // namespace
}  // namespace usipost::testing
