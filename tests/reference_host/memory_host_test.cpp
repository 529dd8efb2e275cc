// The in-memory host as other hosts must behave: record bytes, bounded texts, captured files,
// faults at the asked occurrence, the message catalogue, and every contract breach recorded.
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "support/host_fixture.h"

namespace usipost::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using reference_host::JobHandle;
using reference_host::LayerHandle;
using reference_host::ToolpathHandle;

// The record is filled with 0xAB first, so that any byte the serialiser touches can be told from
// one it leaves alone. Byte 0 is the type, and the six doubles start at bytes 1, 9, 17, 25, 33 and
// 41, lowest byte first: 1.5 is 3FF8000000000000 in hex and so ends in F8 3F.
TEST(PathRecordBytes, TypeAndSixLittleEndianDoublesAtBytes0To48) {
  PathRecord rec;
  std::memset(rec.bytes, 0xAB, sizeof rec.bytes);
  reference_host::SerialisePathRecord(Arc(2, 1.5, -2.0, 0.25, 1.0, 0.0, -0.5), &rec);
  EXPECT_EQ(Hex(rec.bytes, 49),
            "02 "
            "00 00 00 00 00 00 F8 3F "   // 1.5
            "00 00 00 00 00 00 00 C0 "   // -2
            "00 00 00 00 00 00 D0 3F "   // 0.25
            "00 00 00 00 00 00 F0 3F "   // 1
            "00 00 00 00 00 00 00 00 "   // 0
            "00 00 00 00 00 00 E0 BF");  // -0.5
  // 1 + 6 * 8 = 49 bytes are used; the rest of the record must keep its fill.
  for (int i = 49; i < 100; ++i) EXPECT_EQ(rec.bytes[i], 0xAB) << "byte " << i;
}

class MemoryHostTest : public HostTest {
 protected:
  void SetUp() override {
    // Layer 0 has two toolpaths, layer 1 has none and layer 2 has one. The tests below rely on
    // this shape for their indices and for the empty layer.
    host.job = JobOfShape({2, 0, 1});
    HostTest::SetUp();
  }
  // Looks the toolpath up through the host's own calls, so with tracing on each use adds a
  // GetLayer and a GetPcr entry.
  Pcr* GetPcr(int layer, int index) { return TenoGetPcr(TenoGetLayer(JobHandle(), layer), index); }
};

TEST_F(MemoryHostTest, ReadsRecordsInOrderAndAgainAfterRewind) {
  host.job.layers[0].toolpaths[1].records = {Rapid(1, 2, 3), Line(4, 5, 6)};
  Pcr* pcr = GetPcr(0, 1);
  ASSERT_EQ(TenoOpenPcr(pcr), 1);
  PathRecord rec;
  double x;
  // The first pass rewinds a toolpath that was only just opened, the second one that has been read
  // to its end. Both must start again at the first record.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(TenoRewindPcr(pcr), 1);
    ASSERT_EQ(TenoGetNextData(pcr, &rec), 1);
    EXPECT_EQ(rec.bytes[0], 0);
    ASSERT_EQ(TenoGetNextData(pcr, &rec), 1);
    // The double starts at byte 1 and is therefore not aligned, so it is copied out instead of
    // being read through a cast pointer.
    std::memcpy(&x, rec.bytes + 1, 8);
    EXPECT_EQ(rec.bytes[0], 1);
    EXPECT_EQ(x, 4.0);
    EXPECT_EQ(TenoGetNextData(pcr, &rec), 0);
  }
  TenoClosePcr(pcr);
}

// Equal handles for equal indices let callers look a toolpath up anew for each call. The fault
// rows below depend on it: they open through one lookup and close through another.
TEST_F(MemoryHostTest, SameToolpathGivesTheSameHandle) {
  EXPECT_EQ(GetPcr(2, 0), GetPcr(2, 0));
  EXPECT_NE(GetPcr(0, 0), GetPcr(0, 1));
  EXPECT_EQ(TenoGetNbLayer(JobHandle()), 3);
  EXPECT_EQ(TenoGetNbPcr(TenoGetLayer(JobHandle(), 1)), 0);
}

TEST_F(MemoryHostTest, TextsAreCutToTheBufferAndNeverWrittenPastIt) {
  host.job.layers[0].toolpaths[0].name = "ABCDEFG";
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  // The size counts the terminating zero, so 4 leaves room for ABC. With 8 the seven letters fit
  // exactly.
  EXPECT_EQ(TenoGetPcrName(GetPcr(0, 0), buffer, 4), 1);
  // The explicit length keeps the zero and the four untouched # characters in the comparison;
  // without it the text would end at ABC.
  EXPECT_EQ(std::string(buffer, 8), std::string("ABC\0####", 8));
  EXPECT_EQ(TenoGetPcrName(GetPcr(0, 0), buffer, 8), 1);
  EXPECT_STREQ(buffer, "ABCDEFG");
}

TEST_F(MemoryHostTest, ExtentFromRecordsOrAsGivenOrRefused) {
  MemToolpath& t = host.job.layers[0].toolpaths[0];
  // The extent comes out as the three minima followed by the three maxima. Rapid moves count too:
  // the largest x, 0.5, and the largest z, 2, both come from the rapid, while the smallest z, -4,
  // comes from the last line.
  t.records = {Rapid(0.5, -1, 2), Line(-0.5, 3, 1), Line(0, 0, -4)};
  double e[6];
  Pcr* pcr = GetPcr(0, 0);
  ASSERT_EQ(TenoGetMinMaxPcr(pcr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]), 1);
  EXPECT_THAT(e, ElementsAre(-0.5, -1, -4, 0.5, 3, 2));

  // The records are still there, but with this flag off the stored extent is answered instead.
  t.extentFromRecords = false;
  double given[6] = {1, 2, 3, 4, 5, 6};
  std::memcpy(t.extent, given, sizeof given);
  ASSERT_EQ(TenoGetMinMaxPcr(pcr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]), 1);
  EXPECT_THAT(e, ElementsAre(1, 2, 3, 4, 5, 6));

  t.hasExtent = false;
  // A refused query must leave the caller's variables alone, which the 99 makes visible.
  e[0] = 99;
  EXPECT_EQ(TenoGetMinMaxPcr(pcr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]), 0);
  EXPECT_EQ(e[0], 99);
}

TEST_F(MemoryHostTest, ColourValuesFoundByNumber) {
  MemToolpath& t = host.job.layers[2].toolpaths[0];
  t.colour = 7;
  t.colourInfo[0] = 1.5;
  t.colourInfo[3] = -2;
  // The presets differ from every expected value, so a variable that the call did not write would
  // be noticed.
  double a = 9, b = 9, c = 9, d = 9;
  EXPECT_EQ(TenoGetToolColorInfosSlice(7, 0, &a, &b, &c, &d), 1);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(d, -2);
  // An unknown colour answers 0 and also clears the values, unlike a refused extent, which leaves
  // them as they were.
  EXPECT_EQ(TenoGetToolColorInfosSlice(8, 0, &a, &b, &c, &d), 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(d, 0);
  // The first toolpath of the colour answers, also after the job changed.
  host.job.layers[0].toolpaths[1] = t;
  // Colour 7 now belongs to the copy in layer 0, and the toolpath it was copied from becomes
  // colour 8. An answer remembered from the first query would still give 1.5 for colour 7 and
  // nothing for colour 8, so the lookup has to follow the job as it stands.
  host.job.layers[0].toolpaths[1].colourInfo[0] = 4;
  host.job.layers[2].toolpaths[0].colour = 8;
  EXPECT_EQ(TenoGetToolColorInfosSlice(7, 0, &a, &b, &c, &d), 1);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(TenoGetToolColorInfosSlice(8, 0, &a, &b, &c, &d), 1);
  EXPECT_EQ(a, 1.5);
}

TEST_F(MemoryHostTest, FilesCapturedInOrderWithTheirNamesAndWrites) {
  host.outputNamePattern = "P%d.bin";
  for (int n = 0; n < 2; ++n) {
    FileOut* f = TenoGetNewFileOut(JobHandle());
    ASSERT_EQ(TenoOpenFileOut(f), 1);
    TenoWriteFileOut(f, "AB", 2);
    // The length is passed, not found from the text, so the zero in the middle is captured like
    // any other byte.
    TenoWriteFileOut(f, "C\0D", 3);
    char name[16];
    TenoGetOutNameMode(f, name, sizeof name);
    // The module asks for the name by handle, and it must be the one the capture is filed under.
    // File numbers in the pattern start at 1, so files[0] is P1.bin.
    EXPECT_EQ(name, host.files[n].name);
    TenoCloseFileOut(f);
  }
  ASSERT_EQ(host.files.size(), 2u);
  EXPECT_EQ(host.files[0].name, "P1.bin");
  EXPECT_EQ(host.files[1].name, "P2.bin");
  EXPECT_EQ(host.files[1].bytes, std::string("ABC\0D", 5));
  // The joined bytes cannot show where one write ended and the next began; this list keeps those
  // borders.
  EXPECT_THAT(host.files[1].writes, ElementsAre("AB", std::string("C\0D", 3)));
  EXPECT_TRUE(host.files[1].opened && host.files[1].closed);
}

TEST_F(MemoryHostTest, CaptureKeepsWhatItIsAskedToAndAlwaysCountsTheBytes) {
  using reference_host::OutputCapture;
  const struct {
    OutputCapture capture;
    std::string bytes;
    std::size_t writes;
  } rows[] = {
      {OutputCapture::kEveryWrite, "ABCDE", 2},
      {OutputCapture::kBytesOnly, "ABCDE", 0},
      {OutputCapture::kCountOnly, "", 0},
  };
  for (const auto& row : rows) {
    // Installing the host again has to begin with no files and zero counts. Otherwise files[0]
    // would still be the first row's file, and the write count would reach 4 in the second row.
    reference_host::InstallHost(host);
    host.capture = row.capture;
    FileOut* f = TenoGetNewFileOut(JobHandle());
    ASSERT_EQ(TenoOpenFileOut(f), 1);
    EXPECT_EQ(TenoWriteFileOut(f, "AB", 2), 1);
    EXPECT_EQ(TenoWriteFileOut(f, "CDE", 3), 1);
    TenoCloseFileOut(f);
    EXPECT_EQ(host.files[0].bytes, row.bytes);
    EXPECT_EQ(host.files[0].writes.size(), row.writes);
    EXPECT_EQ(host.files[0].byteCount, 5u);
    EXPECT_EQ(host.counts.writeFileOut, 2);
  }
}

TEST_F(MemoryHostTest, ToolDatabaseKeepsWhatIsSaved) {
  TOutil tool = reference_host::MakeTool(4, 14);
  // A tool not yet in the database is answered with 0, and the save that follows adds it.
  EXPECT_EQ(OutilGet("T4", &tool), 0);
  tool.copyUsed[0] = 2.5;
  EXPECT_EQ(OutilSave("T4", &tool), 1);
  // An empty tool is read into, so the values checked below can only come from the database.
  TOutil back{};
  EXPECT_EQ(OutilGet("T4", &back), 1);
  EXPECT_EQ(back.copyT[0], 4);
  EXPECT_EQ(back.copyD[0], 14);
  EXPECT_EQ(back.copyUsed[0], 2.5);
}

TEST(ToolRadius, StepsInterpolatedAndClampedElseHalfTheDiameter) {
  TOutil tool = reference_host::MakeTool();
  // Without steps the radius does not depend on the height: it is half the diameter of the default
  // tool.
  EXPECT_DOUBLE_EQ(OutilGetR(&tool, 0.001), 0.003);
  tool.toolStepCount = 2;
  tool.toolSteps[0] = {0.0, 0.001};
  tool.toolSteps[1] = {0.002, 0.003};
  // Each step is a height and the radius there. Below the first step its radius 0.001 holds, and
  // above the last one 0.003. At height 0.001, halfway between the steps, the radius is 0.001 +
  // 0.5 * 0.002 = 0.002.
  EXPECT_DOUBLE_EQ(reference_host::ToolRadiusAt(tool, -1), 0.001);
  EXPECT_DOUBLE_EQ(reference_host::ToolRadiusAt(tool, 0.001), 0.002);
  EXPECT_DOUBLE_EQ(reference_host::ToolRadiusAt(tool, 5), 0.003);
}

// One row per fault: the fault to set, and a call of the faulty function that answers 1 on
// success. The n-th call fails, the calls before and after it succeed.
struct FaultCase {
  const char* name;
  // A pointer to the member, so that one test body can set whichever fault the row names.
  int reference_host::Faults::*fault;
  // It runs three times on the same host and must use the faulty function exactly once each time,
  // or the failure would land on another run. It also has to leave nothing open that would disturb
  // the next run.
  std::function<int()> call;
};

// GoogleTest finds this by argument lookup and shows the row's name in its output instead of the
// raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTest : public HostTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, FailsAtTheAskedOccurrenceOnly) {
  host.job = JobOfShape({1});
  host.tools["TOOL"] = reference_host::MakeTool();
  // The number counts calls from 1, so 2 lets the first through, fails the second and lets the
  // third through again.
  host.faults.*(GetParam().fault) = 2;
  EXPECT_EQ(GetParam().call(), 1);
  EXPECT_EQ(GetParam().call(), 0);
  EXPECT_EQ(GetParam().call(), 1);
}

Pcr* FirstPcr() { return TenoGetPcr(TenoGetLayer(JobHandle(), 0), 0); }

INSTANTIATE_TEST_SUITE_P(
    EveryFailingCall, FaultTest,
    ::testing::Values(
        FaultCase{"getPcr", &reference_host::Faults::getPcr, [] { return FirstPcr() != nullptr ? 1 : 0; }},
        FaultCase{"openPcr", &reference_host::Faults::openPcr,
                  [] {
                    int r = TenoOpenPcr(FirstPcr());
                    // Closed whatever the open answered, since a close after a failed open is
                    // accepted. Without the close the next run would open a toolpath that is
                    // already open.
                    TenoClosePcr(FirstPcr());
                    return r;
                  }},
        FaultCase{"rewindPcr", &reference_host::Faults::rewindPcr,
                  [] {
                    TenoOpenPcr(FirstPcr());
                    int r = TenoRewindPcr(FirstPcr());
                    TenoClosePcr(FirstPcr());
                    return r;
                  }},
        FaultCase{"getFileOut", &reference_host::Faults::getFileOut,
                  [] { return TenoGetNewFileOut(JobHandle()) != nullptr ? 1 : 0; }},
        FaultCase{"openFileOut", &reference_host::Faults::openFileOut,
                  [] {
                    FileOut* f = TenoGetNewFileOut(JobHandle());
                    int r = TenoOpenFileOut(f);
                    // Files are closed here only when the open succeeded, unlike toolpaths above.
                    if (r == 1) TenoCloseFileOut(f);
                    return r;
                  }},
        FaultCase{"writeFileOut", &reference_host::Faults::writeFileOut,
                  [] {
                    // Each run takes a new file, because a file may be opened only once, even
                    // after it was closed.
                    FileOut* f = TenoGetNewFileOut(JobHandle());
                    TenoOpenFileOut(f);
                    int r = TenoWriteFileOut(f, "X", 1);
                    TenoCloseFileOut(f);
                    return r;
                  }},
        FaultCase{"toolSave", &reference_host::Faults::toolSave,
                  [] {
                    TOutil t = reference_host::MakeTool();
                    return OutilSave("TOOL", &t);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemoryHostTest, FailedWriteCapturesNothing) {
  host.faults.writeFileOut = 1;
  FileOut* f = TenoGetNewFileOut(JobHandle());
  TenoOpenFileOut(f);
  // The caller is told of the failure by the 0, and none of the four bytes may reach the capture;
  // the file stays usable for the next write.
  EXPECT_EQ(TenoWriteFileOut(f, "LOST", 4), 0);
  EXPECT_EQ(TenoWriteFileOut(f, "KEPT", 4), 1);
  TenoCloseFileOut(f);
  EXPECT_EQ(host.files[0].bytes, "KEPT");
}

// One row per breach of the calling contract: what the module does wrong and the violation text
// the host records for it.
struct ViolationCase {
  const char* name;
  std::function<void()> misuse;
  // A part of the text is enough, as it is matched as a substring.
  const char* expected;
};

void PrintTo(const ViolationCase& c, std::ostream* os) { *os << c.name; }

// This does not build on HostTest: breaches are the expected result here, so the test owns its
// host and installs, checks and removes it itself.
class ViolationTest : public ::testing::TestWithParam<ViolationCase> {};

TEST_P(ViolationTest, IsRecorded) {
  MemoryHost host;
  // One layer with two toolpaths makes indices 0 and 1 valid and 2 the first one out of range.
  host.job = JobOfShape({2});
  reference_host::InstallHost(host);
  GetParam().misuse();
  // Toolpaths and files left open are recorded by this call, so it has to come before the
  // violations are compared. As exactly one violation is expected, a row must close whatever it
  // opens unless leaving it open is its subject.
  reference_host::CheckNothingLeftOpen();
  EXPECT_THAT(host.violations, ElementsAre(HasSubstr(GetParam().expected)));
  reference_host::UninstallHost();
}

Pcr* PcrAt(int i) { return TenoGetPcr(TenoGetLayer(JobHandle(), 0), i); }

// The host is new for each row, so the first file a row takes is F1 and the second F2, as the
// expected texts say.
FileOut* OpenedFile() {
  FileOut* f = TenoGetNewFileOut(JobHandle());
  TenoOpenFileOut(f);
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    CallingContract, ViolationTest,
    ::testing::Values(
        ViolationCase{"ReadOfClosedToolpath",
                      [] {
                        PathRecord r;
                        TenoGetNextData(PcrAt(0), &r);
                      },
                      "TenoGetNextData: toolpath L0P0 is not open"},
        ViolationCase{"RewindOfClosedToolpath", [] { TenoRewindPcr(PcrAt(0)); },
                      "TenoRewindPcr: toolpath L0P0 is not open"},
        ViolationCase{"OpenTwice",
                      [] {
                        TenoOpenPcr(PcrAt(0));
                        TenoOpenPcr(PcrAt(0));
                        // One close is enough after two opens: opening does not nest, and a second
                        // close would add a violation of its own.
                        TenoClosePcr(PcrAt(0));
                      },
                      "already open"},
        ViolationCase{"TwoToolpathsOpen",
                      [] {
                        TenoOpenPcr(PcrAt(0));
                        TenoOpenPcr(PcrAt(1));
                        // Both are closed because the second open takes effect although it is
                        // recorded as a breach.
                        TenoClosePcr(PcrAt(0));
                        TenoClosePcr(PcrAt(1));
                      },
                      "L0P1 opened while another is open"},
        ViolationCase{"CloseOfClosedToolpath", [] { TenoClosePcr(PcrAt(0)); },
                      "TenoClosePcr: toolpath L0P0 is not open"},
        ViolationCase{"ToolpathLeftOpen", [] { TenoOpenPcr(PcrAt(1)); }, "toolpath L0P1 left open"},
        ViolationCase{"WriteToFileNotOpened",
                      [] { TenoWriteFileOut(TenoGetNewFileOut(JobHandle()), "X", 1); },
                      "TenoWriteFileOut: file F1 is not open"},
        ViolationCase{"WriteToClosedFile",
                      [] {
                        FileOut* f = OpenedFile();
                        TenoCloseFileOut(f);
                        TenoWriteFileOut(f, "X", 1);
                      },
                      "TenoWriteFileOut: file F1 is not open"},
        ViolationCase{"TwoFilesOpen",
                      [] {
                        FileOut* a = OpenedFile();
                        FileOut* b = OpenedFile();
                        TenoCloseFileOut(a);
                        TenoCloseFileOut(b);
                      },
                      "F2 opened while another file is open"},
        ViolationCase{"FileOpenedTwice",
                      [] {
                        FileOut* f = OpenedFile();
                        TenoCloseFileOut(f);
                        // The file was closed properly before this, so what is refused is the
                        // reuse of the handle, not an overlap of two opens.
                        TenoOpenFileOut(f);
                      },
                      "file F1 opened twice"},
        ViolationCase{"CloseOfFileNotOpen",
                      [] { TenoCloseFileOut(TenoGetNewFileOut(JobHandle())); },
                      "TenoCloseFileOut: file F1 is not open"},
        ViolationCase{"FileLeftOpen", [] { OpenedFile(); }, "file F1 left open"},
        ViolationCase{"ForeignToolpathHandle",
                      [] {
                        // The address is valid and not null, yet the host never handed it out, so
                        // this row differs from the null handle rows.
                        static int notAHandle;
                        TenoOpenPcr(reinterpret_cast<Pcr*>(&notAHandle));
                      },
                      "TenoOpenPcr: toolpath handle never given out"},
        ViolationCase{"NullFileHandle", [] { TenoWriteFileOut(nullptr, "X", 1); },
                      "TenoWriteFileOut: file handle never given out"},
        ViolationCase{"ForeignJobHandle", [] { TenoMsg(nullptr, "x"); },
                      "TenoMsg: job handle never given out"},
        ViolationCase{"ForeignLayerHandle",
                      [] {
                        static int notAHandle;
                        TenoGetNbPcr(reinterpret_cast<Lay*>(&notAHandle));
                      },
                      "TenoGetNbPcr: layer handle never given out"},
        ViolationCase{"ToolpathIndexOutOfRange", [] { PcrAt(2); }, "TenoGetPcr: index 2 out of range"},
        ViolationCase{"TextIntoNoBuffer", [] { TenoGetPcrName(PcrAt(0), nullptr, 64); },
                      "TenoGetPcrName: no buffer"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemoryHostTest, AToolpathOrFileClosedOrFailedToOpenNoLongerCountsAsOpen) {
  // The second open of each kind fails: that is b for the toolpaths and f[1] for the files.
  host.faults.openPcr = 2;
  host.faults.openFileOut = 2;
  Pcr* a = GetPcr(0, 0);
  Pcr* b = GetPcr(0, 1);
  ASSERT_EQ(TenoOpenPcr(a), 1);
  TenoClosePcr(a);
  ASSERT_EQ(TenoOpenPcr(b), 0);  // the second open fails
  TenoClosePcr(b);
  // If the failed open or the close after it had left b marked as open, this would be recorded as
  // opened twice.
  ASSERT_EQ(TenoOpenPcr(b), 1);
  TenoClosePcr(b);
  FileOut* f[3] = {TenoGetNewFileOut(JobHandle()), TenoGetNewFileOut(JobHandle()),
                   TenoGetNewFileOut(JobHandle())};
  ASSERT_EQ(TenoOpenFileOut(f[0]), 1);
  TenoCloseFileOut(f[0]);
  ASSERT_EQ(TenoOpenFileOut(f[1]), 0);
  // f[1] failed to open and f[0] is closed, so f[2] is the only open file and no violation may
  // appear.
  ASSERT_EQ(TenoOpenFileOut(f[2]), 1);
  EXPECT_THAT(host.violations, IsEmpty());
  // The opposite case: with a really open, opening b must still be noticed, which shows that the
  // empty list above was not due to a check that had stopped working.
  TenoOpenPcr(a);
  TenoOpenPcr(b);  // a is still open
  EXPECT_THAT(host.violations, ElementsAre(HasSubstr("L0P1 opened while another is open")));
  TenoClosePcr(a);
  TenoClosePcr(b);
  TenoCloseFileOut(f[2]);
  host.violations.clear();  // the one asked for
}

TEST_F(MemoryHostTest, CloseAfterAFailedOpenIsAccepted) {
  host.faults.openPcr = 1;
  Pcr* pcr = GetPcr(0, 0);
  EXPECT_EQ(TenoOpenPcr(pcr), 0);
  // A caller may therefore close without looking at what the open answered.
  TenoClosePcr(pcr);
  EXPECT_THAT(host.violations, IsEmpty());
}

// The job's lists run before any toolpath: name queries on the null toolpath get nothing.
TEST_F(MemoryHostTest, NameQueriesOfTheNullToolpathAnswerNothing) {
  // The preset text shows that the buffer is left alone, not emptied. Null is accepted for these
  // name queries without a violation, while a null file or job handle is recorded as one.
  char name[64] = "PRESET";
  EXPECT_EQ(TenoGetPcrName(nullptr, name, sizeof name), 0);
  EXPECT_EQ(TenoGetPcrFileName(nullptr, name, sizeof name), 0);
  EXPECT_STREQ(name, "PRESET");
  EXPECT_THAT(host.violations, IsEmpty());
}

TEST_F(MemoryHostTest, TraceNamesTheHandles) {
  host.traceCalls = true;
  // The lookup itself is traced, so two entries come before the open. Layers and toolpaths are
  // numbered from 0 in these names, files from 1.
  Pcr* pcr = GetPcr(2, 0);
  TenoOpenPcr(pcr);
  TenoClosePcr(pcr);
  FileOut* f = TenoGetNewFileOut(JobHandle());
  TenoOpenFileOut(f);
  TenoCloseFileOut(f);
  EXPECT_THAT(host.calls, ElementsAre("GetLayer L2", "GetPcr L2P0", "OpenPcr L2P0", "ClosePcr L2P0",
                                      "GetNewFileOut F1", "OpenFileOut F1", "CloseFileOut F1"));
}

TEST(MessageCatalogue, UnknownNumberGivesAFixedTextWithoutConversions) {
  // The catalogue itself answers null for a number it does not have; the call the module uses puts
  // the fixed text in its place.
  EXPECT_EQ(reference_host::MessageFormat(9), nullptr);
  EXPECT_STREQ(TenoGetFormatMessage(9), reference_host::kUnknownMessageText);
  // Without a percent sign the text can be used as a format with whatever arguments the caller
  // passes, since none of them is read.
  EXPECT_EQ(std::strchr(TenoGetFormatMessage(-1), '%'), nullptr);
}

}  // namespace
}  // namespace usipost::testing
