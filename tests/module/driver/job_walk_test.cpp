// The walk over the job in the three file organisations: which lists run where, empty layers,
// the first toolpath of a file, counters across files, failing steps and what they leave open,
// and the release deciding the result.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "module/driver/job_export.h"
#include "support/export_setup.h"
#include "support/host_fixture.h"
#include "support/profile_file.h"

namespace usipost::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using FileLists = std::vector<std::vector<std::string>>;

class JobWalkTest : public HostTest {
 protected:
  // A job of the given shape whose tool the database knows, and a context for organisation
  // `tyUs` whose twelve lists each write their own name.
  void Prepare(std::initializer_list<int> shape, int tyUs) {
    reference_host::InstallHost(host);
    host.job = JobOfShape(shape);
    host.tools["TOOL"] = reference_host::MakeTool(3, 3);
    ctx = NewWalkContext();
    ctx->settings.TyUs = tyUs;
    SetLines(ctx->settings.HeadTot, {"HT"});
    SetLines(ctx->settings.HeadTotLay, {"HTL"});
    SetLines(ctx->settings.HeadTotPcr, {"HTP"});
    SetLines(ctx->settings.EndTotPcr, {"ETP"});
    SetLines(ctx->settings.EndTotLay, {"ETL"});
    SetLines(ctx->settings.EndTot, {"ET"});
    SetLines(ctx->settings.HeadLay, {"HL"});
    SetLines(ctx->settings.HeadLayPcr, {"HLP"});
    SetLines(ctx->settings.EndLayPcr, {"ELP"});
    SetLines(ctx->settings.EndLay, {"EL"});
    SetLines(ctx->settings.HeadPcr, {"HP"});
    SetLines(ctx->settings.EndPcr, {"EP"});
  }

  // The list lines of each file, in order (the writes that are not 13-byte machine records).
  FileLists ListsPerFile() const {
    FileLists out;
    for (const auto& file : host.files) {
      std::vector<std::string> lines;
      for (const std::string& w : file.writes) {
        if (w.size() != 13) lines.push_back(w.substr(0, w.size() - 1));
      }
      out.push_back(lines);
    }
    return out;
  }

  // The codes of the header records (codes below 10) of each file, in order.
  std::vector<std::vector<int>> HeaderCodesPerFile() const {
    std::vector<std::vector<int>> out;
    for (const auto& file : host.files) {
      std::vector<int> codes;
      for (const std::string& w : file.writes) {
        if (w.size() == 13 && static_cast<unsigned char>(w[0]) < 10) codes.push_back(w[0]);
      }
      out.push_back(codes);
    }
    return out;
  }

  std::unique_ptr<ExportContext> ctx;
};

struct OrganisationCase {
  int tyUs;
  FileLists lists;
};

class ListsPerOrganisation : public JobWalkTest,
                             public ::testing::WithParamInterface<OrganisationCase> {};

// A job of two toolpaths, an empty layer and one toolpath.
TEST_P(ListsPerOrganisation, RunWhereTheOrganisationPutsThem) {
  Prepare({2, 0, 1}, GetParam().tyUs);
  EXPECT_EQ(ExportJob(*ctx), 1);
  EXPECT_EQ(ListsPerFile(), GetParam().lists);
  EXPECT_THAT(host.messages, IsEmpty());
  for (const auto& file : host.files) EXPECT_TRUE(file.opened && file.closed) << file.name;
}

INSTANTIATE_TEST_SUITE_P(
    Walk, ListsPerOrganisation,
    ::testing::Values(
        OrganisationCase{0, {{"HP", "EP"}, {"HP", "EP"}, {"HP", "EP"}}},
        OrganisationCase{1, {{"HL", "HLP", "ELP", "HLP", "ELP", "EL"}, {"HL", "HLP", "ELP", "EL"}}},
        OrganisationCase{2, {{"HT", "HTL", "HTP", "ETP", "HTP", "ETP", "ETL", "HTL", "HTP", "ETP",
                              "ETL", "ET"}}}),
    [](const auto& info) { return "TyUs" + std::to_string(info.param.tyUs); });

// The host calls of one toolpath in a file of its own, from its start to its close, keep this
// order (passes may rewind more than once; the pre-scan and the extents come before).
TEST_F(JobWalkTest, ToolpathStartsBeforeItsFileOpensAndClosesAfterItsFile) {
  Prepare({1}, 0);
  host.traceCalls = true;
  ASSERT_EQ(ExportJob(*ctx), 1);
  const std::vector<std::string> expected = {
      "GetPcr L0P0",  "OpenPcr L0P0",   "OutilGet TOOL",    "GetNewFileOut F1", "OpenFileOut F1",
      "RewindPcr L0P0", "OutilSave TOOL", "CloseFileOut F1", "ClosePcr L0P0"};
  // The walk starts at the last GetPcr of the trace.
  auto start = std::find(host.calls.rbegin(), host.calls.rend(), "GetPcr L0P0").base() - 1;
  std::vector<std::string> walk;
  for (auto it = start; it != host.calls.end(); ++it) {
    if (walk.empty() || *it != walk.back()) walk.push_back(*it);
  }
  EXPECT_EQ(walk, expected);
}

TEST_F(JobWalkTest, JobOfEmptyLayersWritesOnlyTheJobListsOfTheOneJobFile) {
  for (int tyUs : {0, 1, 2}) {
    Prepare({0, 0}, tyUs);
    EXPECT_EQ(ExportJob(*ctx), 1) << tyUs;
    if (tyUs == 2) {
      EXPECT_EQ(ListsPerFile(), (FileLists{{"HT", "ET"}}));
    } else {
      EXPECT_THAT(host.files, IsEmpty()) << tyUs;
    }
  }
}

// Header records 0 to 2 (the box rows) come only with the first toolpath of a file; 3 and 4 come
// with every toolpath.
TEST_F(JobWalkTest, BoxRowsOnlyForTheFirstToolpathOfEachFile) {
  struct Row {
    int tyUs;
    std::vector<std::vector<int>> codes;
  } rows[] = {
      {0, {{0, 1, 1, 2, 3, 4}, {0, 1, 1, 2, 3, 4}, {0, 1, 1, 2, 3, 4}}},
      {1, {{0, 1, 1, 2, 3, 4}, {0, 1, 1, 2, 3, 4, 3, 4}}},
      // An empty layer before the second non-empty one does not make its toolpath first.
      {2, {{0, 1, 1, 2, 3, 4, 3, 4, 3, 4}}},
  };
  for (const Row& row : rows) {
    Prepare({1, 0, 2}, row.tyUs);
    ASSERT_EQ(ExportJob(*ctx), 1);
    EXPECT_EQ(HeaderCodesPerFile(), row.codes) << "TyUs " << row.tyUs;
  }
}

TEST_F(JobWalkTest, FirstToolpathOfALeadingEmptyLayerJobIsFirstInTheFile) {
  Prepare({0, 2}, 2);
  ASSERT_EQ(ExportJob(*ctx), 1);
  EXPECT_THAT(HeaderCodesPerFile(), ElementsAre(ElementsAre(0, 1, 1, 2, 3, 4, 3, 4)));
}

// The second file carries the next program number and starts counting its blocks again: its
// first write fails and reports both.
TEST_F(JobWalkTest, ProgramNumberAndBlockCountersAcrossFiles) {
  for (int tyUs : {0, 1}) {
    auto prepare = [&] {
      Prepare({1, 1}, tyUs);
      // So that a file's first write is its first header record.
      SetLines(ctx->settings.HeadPcr, {});
      SetLines(ctx->settings.HeadLay, {});
      SetLines(ctx->settings.HeadLayPcr, {});
      ctx->settings.Pmin = ctx->counters.programNumber = 10;
      ctx->settings.Pincr = 5;
    };
    prepare();
    ASSERT_EQ(ExportJob(*ctx), 1);
    ASSERT_EQ(host.files.size(), 2u);
    EXPECT_EQ(ctx->counters.programNumber, 10 + 3 * 5) << "two files and the final close";
    const int firstFileWrites = static_cast<int>(host.files[0].writes.size());

    prepare();
    host.faults.writeFileOut = firstFileWrites + 1;
    EXPECT_EQ(ExportJob(*ctx), 0);
    ASSERT_EQ(host.messages.size(), 1u) << "TyUs " << tyUs;
    EXPECT_THAT(host.messages[0], ::testing::EndsWith("(program 15, 0 blocks in the file)"));
    host.faults = {};
  }
}

// One row per failing step: the fault, the organisation, whether a message tells of it, whether
// the tool record was stored and which lists were written. Every row must leave nothing open
// (checked by the fixture).
struct FailureCase {
  const char* name;
  int tyUs;
  void (*inject)(MemoryHost& host, ExportContext& ctx);
  bool message;
  int toolSaves;
  FileLists lists;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailingStep : public JobWalkTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingStep, StopsTheWalkAndClosesWhatIsOpen) {
  Prepare({1, 1}, GetParam().tyUs);
  GetParam().inject(host, *ctx);
  EXPECT_EQ(ExportJob(*ctx), 0);
  EXPECT_EQ(host.messages.size(), GetParam().message ? 1u : 0u)
      << ::testing::PrintToString(host.messages);
  EXPECT_EQ(host.counts.toolSave, GetParam().toolSaves);
  EXPECT_EQ(ListsPerFile(), GetParam().lists);
  EXPECT_EQ(ctx->walk.fileOpen, 0);
  EXPECT_EQ(ctx->walk.pcrOpen, 0);
  for (const auto& file : host.files) EXPECT_EQ(file.opened, file.closed) << file.name;
}

// Toolpaths obtained and opened before the walk's first toolpath start: the pre-scan and the job
// extents go over both toolpaths, the first layer's extents over its one toolpath.
constexpr int kToolpathCallsBeforeStart = 2 + 2 + 1;

INSTANTIATE_TEST_SUITE_P(
    Walk, FailingStep,
    ::testing::Values(
        FailureCase{"JobFileNotObtained",
                    2,
                    [](MemoryHost& h, ExportContext&) { h.faults.getFileOut = 1; },
                    false,
                    0,
                    {}},
        FailureCase{"JobFileNotOpened",
                    2,
                    [](MemoryHost& h, ExportContext&) { h.faults.openFileOut = 1; },
                    false,
                    0,
                    {{}}},
        FailureCase{"SecondLayerFileNotOpened",
                    1,
                    [](MemoryHost& h, ExportContext&) { h.faults.openFileOut = 2; },
                    false,
                    1,
                    {{"HL", "HLP", "ELP", "EL"}, {}}},
        FailureCase{"SecondToolpathFileNotOpened",
                    0,
                    [](MemoryHost& h, ExportContext&) { h.faults.openFileOut = 2; },
                    false,
                    1,
                    {{"HP", "EP"}, {}}},
        FailureCase{
            "ToolpathMissing",
            0,
            [](MemoryHost& h, ExportContext&) { h.faults.getPcr = kToolpathCallsBeforeStart + 1; },
            true,
            0,
            {}},
        FailureCase{
            "ToolpathNotOpened",
            1,
            [](MemoryHost& h, ExportContext&) { h.faults.openPcr = kToolpathCallsBeforeStart + 1; },
            true,
            0,
            {{"HL"}}},
        FailureCase{"ToolUnknown",
                    2,
                    [](MemoryHost& h, ExportContext&) { h.tools.clear(); },
                    true,
                    0,
                    {{"HT", "HTL"}}},
        FailureCase{"HeaderRecordFails",
                    1,
                    [](MemoryHost& h, ExportContext&) { h.faults.writeFileOut = 3; },
                    true,
                    0,
                    {{"HL", "HLP"}}},
        FailureCase{"DepthPassCannotRewind",
                    0,
                    [](MemoryHost& h, ExportContext&) { h.faults.rewindPcr = 1; },
                    true,
                    0,
                    {{"HP"}}},
        // The toolpath's file is closed by the final clean-up, its trailer never written.
        FailureCase{"ToolRecordNotStored",
                    0,
                    [](MemoryHost& h, ExportContext&) { h.faults.toolSave = 1; },
                    true,
                    1,
                    {{"HP"}}},
        FailureCase{"ToolRecordNotStoredInLayerFile",
                    1,
                    [](MemoryHost& h, ExportContext&) { h.faults.toolSave = 1; },
                    true,
                    1,
                    {{"HL", "HLP"}}},
        FailureCase{"ToolRecordNotStoredInJobFile",
                    2,
                    [](MemoryHost& h, ExportContext&) { h.faults.toolSave = 2; },
                    true,
                    2,
                    {{"HT", "HTL", "HTP", "ETP", "ETL", "HTL", "HTP"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The toolpath trailer of each organisation fails at its line: nothing after it is written and
// every file is closed.
TEST_F(JobWalkTest, FailingTrailerStopsTheWalk) {
  struct Row {
    int tyUs;
    const char* trailer;
    FileLists lists;
  } rows[] = {
      {0, "EP", {{"HP", "EP"}}},
      {1, "ELP", {{"HL", "HLP", "ELP"}}},
      {2, "ETP", {{"HT", "HTL", "HTP", "ETP"}}},
  };
  for (const Row& row : rows) {
    Prepare({1, 1}, row.tyUs);
    ASSERT_EQ(ExportJob(*ctx), 1);
    const auto& writes = host.files.front().writes;  // the trailer runs in the first file
    auto at = std::find(writes.begin(), writes.end(), std::string(row.trailer) + "\n");
    ASSERT_NE(at, writes.end());
    const int failing = static_cast<int>(at - writes.begin()) + 1;
    Prepare({1, 1}, row.tyUs);
    host.faults.writeFileOut = failing;
    EXPECT_EQ(ExportJob(*ctx), 0);
    host.faults = {};
    FileLists lists = ListsPerFile();
    ASSERT_FALSE(lists.empty());
    lists.front().push_back(row.trailer);  // the line whose write failed
    EXPECT_EQ(lists, row.lists) << "TyUs " << row.tyUs;
    for (const auto& file : host.files) EXPECT_TRUE(file.closed) << file.name;
  }
}

TEST_F(JobWalkTest, JobFileThatCannotBeOpenedStillAsksForTheLayers) {
  Prepare({1}, 2);
  host.traceCalls = true;
  host.faults.getFileOut = 1;
  EXPECT_EQ(ExportJob(*ctx), 0);
  auto failed = std::find(host.calls.begin(), host.calls.end(), "GetNewFileOut failed");
  ASSERT_NE(failed, host.calls.end());
  std::vector<std::string> after(failed + 1, host.calls.end());
  EXPECT_THAT(after, ElementsAre("GetNbLayer"));
}

TEST_F(JobWalkTest, ReleaseDecidesTheResult) {
  host.job = JobOfShape({0});  // an export with nothing to write succeeds
  host.tools["TOOL"] = reference_host::MakeTool();
  struct Row {
    ReleaseStep release;
    int expected;
  } rows[] = {
      {[](ExportContext&, const char*, const char*) { return 1; }, 1},
      {[](ExportContext&, const char*, const char*) { return 0; }, 0},
      {[](ExportContext&, const char*, const char*) { return 2; }, 0},
  };
  for (const Row& row : rows) {
    auto context = std::make_unique<ExportContext>();
    EXPECT_EQ(RunExport(*context, kMissingProfile, "Machine", reference_host::JobHandle(), row.release),
              row.expected);
  }
}

// A profile that cannot be used stops the export before the job is looked at; the context is
// still released.
TEST_F(JobWalkTest, UnusableProfileIsReleasedWithoutTouchingTheJob) {
  host.job = JobOfShape({1});
  host.tools["TOOL"] = reference_host::MakeTool();
  host.traceCalls = true;
  for (const char* lines : {"ZF=0.5\n",        // final depth above the start depth
                            "Nszf=N%s\n"}) {   // a block number format that prints a text
    const ProfileFile profile = ProfileFile::Section(lines);
    reference_host::InstallHost(host);
    static int releases;
    releases = 0;
    auto context = std::make_unique<ExportContext>();
    EXPECT_EQ(RunExport(*context, profile.c_str(), kTestSection, reference_host::JobHandle(),
                        [](ExportContext&, const char*, const char*) { return ++releases; }),
              0)
        << lines;
    EXPECT_EQ(releases, 1);
    EXPECT_THAT(host.calls, ElementsAre("Msg")) << lines;
  }
}

TEST_F(JobWalkTest, TheReleaseRunsAfterTheCleanUp) {
  host.job = JobOfShape({1});
  host.tools["TOOL"] = reference_host::MakeTool();
  auto context = std::make_unique<ExportContext>();
  static bool nothingOpen;
  nothingOpen = false;
  RunExport(*context, kMissingProfile, "Machine", reference_host::JobHandle(),
            [](ExportContext& c, const char*, const char*) {
              nothingOpen = c.walk.fileOpen == 0 && c.walk.pcrOpen == 0;
              return 1;
            });
  EXPECT_TRUE(nothingOpen);
}

}  // namespace
}  // namespace usipost::testing
