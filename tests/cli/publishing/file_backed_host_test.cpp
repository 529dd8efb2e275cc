// The reference host behind files: toolpaths streamed from record files (opened, rewound and
// read again for every pass), output through a sink, messages through a listener.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/publishing/export_identity.h"
#include "cli/publishing/output_publisher.h"
#include "memhost/record_file.h"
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
  ASSERT_TRUE(memhost::WriteRecordFile(
      dir / "p.rec", {Rapid(0, 0, 1), Line(1, 2, 3), Arc(3, 4, 5, 6, 7, 8, 9)}, &error));
  MemToolpath t;
  t.recordsFile = dir / "p.rec";
  host.job.layers = {Layer({t})};
  Pcr* pcr = memhost::ToolpathHandle(0, 0);
  ASSERT_TRUE(TenoOpenPcr(pcr));
  EXPECT_THAT(ReadAll(pcr), ElementsAre(0, 1, 3));
  ASSERT_TRUE(TenoRewindPcr(pcr));
  PathRecord r;
  ASSERT_TRUE(TenoGetNextData(pcr, &r));
  ASSERT_TRUE(TenoGetNextData(pcr, &r));
  // The record is packed: the type byte is followed at once by x as a little-endian double, so 1.0
  // ends in F0 3F.
  EXPECT_EQ(Hex(r.bytes, 9), "01 00 00 00 00 00 00 F0 3F");  // type 1, x = 1.0
  TenoClosePcr(pcr);
  // Three records in the first pass and two after the rewind; the call that found the end is not
  // counted.
  EXPECT_EQ(host.counts.recordsRead, 5);
}

TEST_F(FileBackedHost, ARecordFileCutShortEndsTheToolpathAndIsTold) {
  TempDir dir;
  // A record takes 49 bytes, so these 69 bytes are one whole record and 20 bytes of a second.
  WriteText(dir / "p.rec", std::string(49 + 20, '\x01'));
  MemToolpath t;
  t.recordsFile = dir / "p.rec";
  host.job.layers = {Layer({t})};
  Pcr* pcr = memhost::ToolpathHandle(0, 0);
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
  EXPECT_EQ(TenoOpenPcr(memhost::ToolpathHandle(0, 0)), 0);
  ASSERT_EQ(host.inputErrors.size(), 1u);
  EXPECT_THAT(host.inputErrors[0], HasSubstr("cannot open record file /nonexistent/p.rec"));
}

TEST_F(FileBackedHost, OutputGoesThroughThePublisherAndAppearsOnlyWhenPublished) {
  TempDir dir;
  cli::OutputPublisher publisher;
  publisher.options.dir = dir.path;
  publisher.jobName = "JOB";
  memhost::OutputSink sink = cli::MakeOutputSink(publisher);
  // The host keeps only the address, so the sink has to stay alive while the file is written and
  // closed.
  host.outputSink = &sink;
  FileOut* file = TenoGetNewFileOut(memhost::JobHandle());
  char name[260];
  TenoGetOutNameMode(file, name, sizeof name);
  EXPECT_EQ(std::string(name), dir / "JOB-1.nc");
  ASSERT_EQ(TenoOpenFileOut(file), 1);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {  // many 13-byte records, more than one write buffer
    // The pattern repeats after 251 * 13 = 3263 bytes, which fits no power-of-two buffer, so a
    // buffer lost, doubled or swapped would show in the comparison.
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
  // The plan only lists the renames; ApplyRenames carries them out, and the temporary name is then
  // gone from the folder.
  ASSERT_TRUE(cli::PublicationPlan(publisher, &renames));
  ASSERT_TRUE(cli::ApplyRenames(renames));
  EXPECT_THAT(FilesIn(dir.path), ElementsAre("JOB-1.nc"));
  EXPECT_EQ(ReadText(dir / "JOB-1.nc"), expected);
}

TEST_F(FileBackedHost, MessagesGoToTheListenerInsteadOfMemory) {
  std::vector<std::string> heard;
  // A lambda without captures can serve as a plain function pointer, so the vector travels in the
  // context pointer that comes back as `c`.
  memhost::HostListener listener{
      &heard,
      [](void* c, const char* text) { static_cast<std::vector<std::string>*>(c)->push_back(text); },
      nullptr, nullptr, nullptr, nullptr};
  host.listener = &listener;
  TenoMsg(memhost::JobHandle(), "hello");
  EXPECT_THAT(heard, ElementsAre("hello"));
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace usipost::testing
