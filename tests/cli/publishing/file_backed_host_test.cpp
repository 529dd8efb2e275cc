// The reference host behind files: toolpaths streamed from record files (opened, rewound and
// read again for every pass), output through a sink, messages through a listener; and the
// publication of that output at its edges (a name taken late, a publication resumed, partial
// output, another export's files, the files each organisation plans).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/publishing/export_identity.h"
#include "cli/publishing/output_publisher.h"
#include "cli/publishing/publication.h"
#include "cli/tooldb/tool_database.h"
#include "reference_host/memory_host.h"
#include "reference_host/record_file.h"
#include "support/cli_run.h"
#include "support/host_fixture.h"

namespace usipost::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Sets up a host whose toolpaths, output or messages go through files and hooks, then makes the
// Teno calls a module would make and checks what reached each end. The `host` inherited from the
// fixture is the shared state: tests fill its job, sink or listener first, since the calls that
// follow act on them, and read its counts and errors afterwards. ReadAll drains a toolpath from
// wherever it stands and keeps the first byte of each record, its type.
std::vector<unsigned char> ReadAll(Pcr* pcr) {
  std::vector<unsigned char> types;
  PathRecord r;
  while (TenoGetNextData(pcr, &r)) types.push_back(r.bytes[0]);
  return types;
}

class FileBackedHost : public HostTest {};

TEST_F(FileBackedHost, StreamsARecordFileAgainAfterEachRewind) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(reference_host::WriteRecordFile(
      dir / "p.rec", {Rapid(0, 0, 1), Line(1, 2, 3), Arc(3, 4, 5, 6, 7, 8, 9)}, &error));
  MemToolpath t;
  t.recordsFile = dir / "p.rec";
  host.job.layers = {Layer({t})};
  Pcr* pcr = reference_host::ToolpathHandle(0, 0);
  ASSERT_TRUE(TenoOpenPcr(pcr));
  EXPECT_THAT(ReadAll(pcr), ElementsAre(0, 1, 3));
  ASSERT_TRUE(TenoRewindPcr(pcr));
  PathRecord r;
  ASSERT_TRUE(TenoGetNextData(pcr, &r));
  ASSERT_TRUE(TenoGetNextData(pcr, &r));
  EXPECT_EQ(Hex(r.bytes, 9), "01 00 00 00 00 00 00 F0 3F");  // type 1, x = 1.0
  TenoClosePcr(pcr);
  EXPECT_EQ(host.counts.recordsRead, 5);
}

TEST_F(FileBackedHost, ARecordFileCutShortEndsTheToolpathAndIsTold) {
  TempDir dir;
  WriteText(dir / "p.rec", std::string(49 + 20, '\x01'));
  MemToolpath t;
  t.recordsFile = dir / "p.rec";
  host.job.layers = {Layer({t})};
  Pcr* pcr = reference_host::ToolpathHandle(0, 0);
  ASSERT_TRUE(TenoOpenPcr(pcr));
  EXPECT_EQ(ReadAll(pcr).size(), 1u);
  TenoClosePcr(pcr);
  ASSERT_EQ(host.inputErrors.size(), 1u);
  EXPECT_THAT(host.inputErrors[0], HasSubstr("record 2 is cut short"));
}

TEST_F(FileBackedHost, AMissingRecordFileFailsTheOpen) {
  MemToolpath t;
  t.recordsFile = "/nonexistent/p.rec";
  host.job.layers = {Layer({t})};
  EXPECT_EQ(TenoOpenPcr(reference_host::ToolpathHandle(0, 0)), 0);
  ASSERT_EQ(host.inputErrors.size(), 1u);
  EXPECT_THAT(host.inputErrors[0], HasSubstr("cannot open record file /nonexistent/p.rec"));
}

TEST_F(FileBackedHost, OutputGoesThroughThePublisherAndAppearsOnlyWhenPublished) {
  TempDir dir;
  cli::OutputPublisher publisher;
  publisher.options.dir = dir.path;
  publisher.jobName = "JOB";
  reference_host::OutputSink sink = cli::MakeOutputSink(publisher);
  host.outputSink = &sink;
  FileOut* file = TenoGetNewFileOut(reference_host::JobHandle());
  char name[260];
  TenoGetOutNameMode(file, name, sizeof name);
  EXPECT_EQ(std::string(name), dir / "JOB-1.nc");
  ASSERT_EQ(TenoOpenFileOut(file), 1);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {  // many 13-byte records, more than one write buffer
    std::string record(13, static_cast<char>(i % 251));
    ASSERT_TRUE(TenoWriteFileOut(file, record.data(), 13));
    expected += record;
  }
  TenoCloseFileOut(file);
  EXPECT_TRUE(host.files[0].bytes.empty());  // not kept in memory
  EXPECT_EQ(FilesIn(dir.path).size(), 1u);
  // Hidden until published, under a name that tells which export wrote it.
  EXPECT_EQ(FilesIn(dir.path)[0], cli::TemporaryName("JOB-1.nc"));
  EXPECT_EQ(cli::ExportIdOf(FilesIn(dir.path)[0]), cli::ThisExportId());
  std::vector<cli::PublicationRename> renames;
  ASSERT_TRUE(cli::PublicationPlan(publisher, &renames));
  ASSERT_TRUE(cli::ApplyRenames(renames));
  EXPECT_THAT(FilesIn(dir.path), ElementsAre("JOB-1.nc"));
  EXPECT_EQ(ReadText(dir / "JOB-1.nc"), expected);
}

class PublisherTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    publisher.options.dir = dir.path;
    publisher.jobName = "JOB";
    host.outputSink = &sink;
  }
  // Obtains, opens, writes and closes the next file; the open's answer.
  int WriteFile(const std::string& text) {
    FileOut* file = TenoGetNewFileOut(reference_host::JobHandle());
    if (TenoOpenFileOut(file) == 0) return 0;
    TenoWriteFileOut(file, text.data(), static_cast<int>(text.size()));
    TenoCloseFileOut(file);
    return 1;
  }

  TempDir dir;
  cli::OutputPublisher publisher;
  reference_host::OutputSink sink = cli::MakeOutputSink(publisher);
};

TEST_F(PublisherTest, AFileThatCannotBeSyncedKeepsEveryFileFromItsName) {
  ASSERT_EQ(WriteFile("first"), 1);
  ASSERT_EQ(WriteFile("second"), 1);
  std::filesystem::remove(publisher.files[1].tempPath);  // the sync cannot reach it
  std::vector<std::string> published;
  EXPECT_EQ(cli::PublishExport(publisher, nullptr, {}, &published), 0);
  EXPECT_THAT(published, ElementsAre());
  EXPECT_EQ(publisher.failures, 1);
  const std::string first = std::filesystem::path(publisher.files[0].tempPath).filename();
  EXPECT_THAT(FilesIn(dir.path), ElementsAre(first));  // the first still hidden
}

TEST_F(PublisherTest, ASecondFileOfTheSameNameIsRefusedAtItsOpen) {
  publisher.options.pattern = "{job}.{ext}";
  ASSERT_EQ(WriteFile("first"), 1);
  EXPECT_EQ(WriteFile("second"), 0);
  EXPECT_EQ(publisher.failures, 1);
  std::vector<std::string> published;
  publisher.failures = 0;
  ASSERT_EQ(cli::PublishExport(publisher, nullptr, {}, &published), 1);
  EXPECT_THAT(published, ElementsAre(dir / "JOB.nc"));
  EXPECT_EQ(ReadText(dir / "JOB.nc"), "first");
}

// --- The publication contract at its edges ---

// A final name that appears after the checks before writing (another program's file): the
// booking finds it and books nothing, nothing is renamed, the other file stays as it is.
TEST_F(PublisherTest, AFinalNameThatAppearsAfterThePreflightFailsBeforeTheBooking) {
  std::string error;
  cli::ToolDatabase tools;
  ASSERT_TRUE(cli::OpenToolDatabase(tools, dir / "tools.db", cli::OpenMode::Create, 100, &error));
  ASSERT_TRUE(cli::PutTools(tools, {{"EM6", reference_host::MakeTool(3, 3)}}, &error)) << error;
  TOutil tool;
  ASSERT_EQ(cli::GetTool(tools, "EM6", &tool, &error), 1);
  tool.copyUsed[0] += 7;
  cli::SaveTool(tools, "EM6", tool);
  ASSERT_EQ(WriteFile("program"), 1);
  WriteText(dir / "JOB-1.nc", "someone else's");
  std::vector<std::string> published;
  EXPECT_EQ(cli::PublishExport(publisher, &tools, {}, &published), 0);
  EXPECT_THAT(published, ElementsAre());
  EXPECT_EQ(ReadText(dir / "JOB-1.nc"), "someone else's");
  EXPECT_TRUE(std::filesystem::exists(publisher.files[0].tempPath));  // removed by the export
  cli::ToolDatabase again;
  ASSERT_TRUE(cli::OpenToolDatabase(again, dir / "tools.db", cli::OpenMode::MustExist, 100, &error));
  ASSERT_EQ(cli::GetTool(again, "EM6", &tool, &error), 1);
  EXPECT_EQ(tool.copyUsed[0], reference_host::MakeTool(3, 3).copyUsed[0]);
  std::vector<cli::PendingPublication> rows;
  ASSERT_TRUE(cli::ReadPublications(again, &rows, &error));
  EXPECT_THAT(rows, ::testing::IsEmpty());
}

// Without a tool database, a name taken after the pre-flight leaves the export's file aside as
// FILE.partial: no later export could finish its publication.
TEST_F(PublisherTest, WithoutADatabaseANameTakenLateKeepsTheFileAside) {
  ASSERT_EQ(WriteFile("program"), 1);
  WriteText(dir / "JOB-1.nc", "someone else's");
  std::vector<std::string> published;
  EXPECT_EQ(cli::PublishExport(publisher, nullptr, {}, &published), -2);
  EXPECT_THAT(published, ElementsAre());
  EXPECT_EQ(ReadText(dir / "JOB-1.nc"), "someone else's");
  EXPECT_EQ(ReadText(dir / "JOB-1.nc.partial"), "program");
  EXPECT_THAT(FilesIn(dir.path), ElementsAre("JOB-1.nc", "JOB-1.nc.partial"));
}

// A booked publication cut short after some of its renames: the next export does the rest, and
// counts only those.
TEST_F(PublisherTest, APublicationWithSomeRenamesDoneIsResumedWhereItStopped) {
  const std::string gone = "99999999-4242";  // no process has this id
  const std::string hidden1 = dir / (".usipost-" + gone + ".JOB-1.nc");
  const std::string hidden2 = dir / (".usipost-" + gone + ".JOB-2.nc");
  WriteText(hidden1, "one");
  WriteText(hidden2, "two");
  std::string error;
  cli::ToolDatabase tools;
  ASSERT_TRUE(cli::OpenToolDatabase(tools, dir / "tools.db", cli::OpenMode::Create, 100, &error));
  ASSERT_EQ(cli::BookSavedTools(tools, gone,
                                {{hidden1, dir / "JOB-1.nc", false}, {hidden2, dir / "JOB-2.nc", false}},
                                {}, &error),
            1)
      << error;
  std::filesystem::rename(hidden1, dir / "JOB-1.nc");  // the rename done before the cut
  cli::EarlierPublications earlier;
  ASSERT_TRUE(cli::FinishEarlierPublications(tools, &earlier, &error)) << error;
  EXPECT_EQ(earlier.renamed, 1);
  EXPECT_THAT(earlier.finished, ElementsAre(gone));
  EXPECT_THAT(FilesIn(dir.path), ElementsAre("JOB-1.nc", "JOB-2.nc", "tools.db", "tools.db-shm",
                                             "tools.db-wal"));
  EXPECT_EQ(ReadText(dir / "JOB-2.nc"), "two");
}

// A failed export kept with --keep-partial: the bytes still in the write buffer are in the
// partial file too.
TEST_F(PublisherTest, PartialOutputKeepsTheBytesStillBuffered) {
  FileOut* file = TenoGetNewFileOut(reference_host::JobHandle());
  ASSERT_EQ(TenoOpenFileOut(file), 1);
  const std::string text(1000, 'x');  // far below the write buffer: nothing written yet
  ASSERT_EQ(TenoWriteFileOut(file, text.data(), static_cast<int>(text.size())), 1);
  EXPECT_THAT(cli::KeepPartialOutputs(publisher), ElementsAre(dir / "JOB-1.nc.partial"));
  EXPECT_EQ(ReadText(dir / "JOB-1.nc.partial"), text);
  TenoCloseFileOut(file);
  EXPECT_THAT(FilesIn(dir.path), ElementsAre("JOB-1.nc.partial"));
}

// Another export still running keeps its hidden files; those of exports no longer running go.
TEST_F(PublisherTest, ARunningExportsPendingFilesAreLeftAlone) {
  WriteText(dir / cli::TemporaryName("OTHER-1.nc"), "running");  // this process: running
  WriteText(dir / ".usipost-99999999-1.OTHER-2.nc", "stopped");
  const cli::LeftoverSweep sweep = cli::RemoveLeftovers(dir.path, {});
  EXPECT_EQ(sweep.files, 1);
  EXPECT_EQ(sweep.bytes, 7);
  EXPECT_THAT(FilesIn(dir.path), ElementsAre(cli::TemporaryName("OTHER-1.nc")));
}

// The files each file organisation plans, as --name sees them: one per toolpath, one per layer
// that has toolpaths, one for the job however empty.
TEST(PlannedFiles, EachOrganisationPlansItsFiles) {
  struct Case {
    int organisation;
    std::vector<int> toolpathsPerLayer;
    long long files;
  } cases[] = {{0, {2, 0, 3}, 5}, {1, {2, 0, 3}, 2}, {2, {2, 0, 3}, 1}, {2, {}, 1},
               {0, {}, 0},        {1, {0}, 0},       {7, {1, 1}, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(cli::PlannedFileCount(c.organisation, c.toolpathsPerLayer), c.files)
        << "organisation " << c.organisation;
  }
}

TEST_F(FileBackedHost, MessagesGoToTheListenerInsteadOfMemory) {
  std::vector<std::string> heard;
  reference_host::HostListener listener{
      &heard,
      [](void* c, const char* text) { static_cast<std::vector<std::string>*>(c)->push_back(text); },
      nullptr, nullptr, nullptr, nullptr};
  host.listener = &listener;
  TenoMsg(reference_host::JobHandle(), "hello");
  EXPECT_THAT(heard, ElementsAre("hello"));
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace usipost::testing
