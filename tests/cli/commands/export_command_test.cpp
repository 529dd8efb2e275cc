// usipost export run for real: from job, profile and tool database files to published output
// files, failed exports that publish nothing, existing files, bad arguments and bad job files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reference_host/record_file.h"
#include "support/cli_run.h"

namespace usipost::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kProfile =
    "; test machine\n"
    "[TEST]\n"
    "TyUs=0\n"
    "WithMessage=1\n"
    "DimMachine=-1,-1,-1,1,1,1\n"
    "ZP=0.005\nZD=0\nZF=-0.01\nTyZp=1\n"
    "Tmin=1\nTmax=24\nLusictrl=1\n"
    "HeadPcrNb=2\nHeadPcrSz0=(pu pn)\nHeadPcrSz1=(TOOL ts)\n"
    "EndPcrNb=1\nEndPcrSz0=M30\n";

// EM6 has a single copy, so once that copy is worn out the export has no other to turn to. The
// wear tests start from its used length of 1.5 out of a life of 100.
constexpr const char* kTools = R"({"tools": [
  {"name": "EM6", "kind": "flat", "dim0": 0.006, "max_cut_depth": 0.002, "feed_cut": 3,
   "copies": [{"t": 3, "d": 3, "life": 100, "used": 1.5}]}]})";

// A job of toolpaths given as JSON texts, one layer.
std::string Job(const std::vector<std::string>& toolpaths, const std::string& name = "PART") {
  std::string text =
      R"({"output_name": ")" + name +
      R"(", "material": {"min": [0, 0, -0.01], "max": [0.1, 0.1, 0]}, "layers": [{"toolpaths": [)";
  // Only the second and later toolpaths get a comma in front, so an empty list still gives valid
  // JSON. Texts and names go in as they are, without escaping.
  for (std::size_t i = 0; i < toolpaths.size(); ++i) text += (i ? ", " : "") + toolpaths[i];
  return text + "]}]}";
}

// Five records: a rapid, a plunge, a straight cut of 0.05, a half circle of radius 0.01 and a
// rapid up. The streamed-records test spells out the same five as MemRecord values, so a change
// here has to be made there too.
std::string Toolpath(const std::string& name, const std::string& tool = "EM6") {
  return R"({"name": ")" + name + R"(", "tool": ")" + tool + R"(", "records": [
    {"rapid": [0, 0, 0.005]}, {"line": [0, 0, -0.003]}, {"line": [0.05, 0, -0.003]},
    {"ccw": [0.05, 0.02, -0.003], "centre": [0.05, 0.01, -0.003]}, {"rapid": [0.05, 0.02, 0.005]}]})";
}

// The used length of copy 0 of a tool, as `tools export` shows it.
double UsedOfFirstCopy(const TempDir& dir, const std::string& db) {
  CommandResult r = RunCli(dir, "tools export --db " + Quote(db));
  // The first "used" in the listing belongs to the first copy of the first tool, which the command
  // line calls copy 1.
  std::size_t at = r.out.find("\"used\": ");
  // The 8 skips the key with its quotes, colon and space, and std::stod stops at the first
  // character after the number. If the key is not found the result is -1.
  return at == std::string::npos ? -1 : std::stod(r.out.substr(at + 8));
}

// A test gets a fresh folder with the profile, the tool file and a database imported from it, so
// wear booked by one test does not reach another. A failed import stops the test in SetUp, before
// its body runs.
class ExportCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(dir / "mill.ini", kProfile);
    WriteText(dir / "tools.json", kTools);
    ASSERT_EQ(RunCli(dir, "tools import tools.json --db tools.db").status, 0);
  }

  // File names are relative to dir, where the command runs. extra comes last on the command line
  // and may hold several options.
  CommandResult Export(const std::string& job, const std::string& extra = "") {
    return RunCli(
        dir,
        "export " + job + " --profile mill.ini --section TEST --tools tools.db --out out " + extra);
  }

  TempDir dir;
};

TEST_F(ExportCommand, ExportsTheExampleFromFilesToFilesAndBooksTheWear) {
  std::string examples = SourceDir() + "/examples";
  // The example tools go into a database of their own, ex.db, so the fixture's tools.db plays no
  // part in this test.
  ASSERT_EQ(RunCli(dir, "tools import " + Quote(examples + "/tools.json") + " --db ex.db").status,
            0);
  double before = UsedOfFirstCopy(dir, "ex.db");
  CommandResult r = RunCli(dir, "export " + Quote(examples + "/job.json") + " --profile " +
                                    Quote(examples + "/machine.ini") +
                                    " --section MILL3 --tools ex.db --out out");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(FilesIn(dir / "out"),
              ElementsAre("PLATE-A12-1.nc", "PLATE-A12-2.nc", "PLATE-A12-3.nc", "PLATE-A12-4.nc"));
  // 35 is the length of the expected text: 3 bytes for "%" with its line end and 32 for the line
  // after it.
  EXPECT_EQ(ReadText(dir / "out/PLATE-A12-1.nc").substr(0, 35),
            "%\r\nO0100 (PLATE-A12 - Round pocket)");
  // The second toolpath streams its records from the example's record file.
  EXPECT_THAT(ReadText(dir / "out/PLATE-A12-2.nc"), HasSubstr("(PLATE-A12 - Square pocket)"));
  EXPECT_THAT(r.out, HasSubstr("exported PLATE-A12: 4 files"));
  EXPECT_THAT(r.out, HasSubstr("4 toolpaths in 3 layers"));
  EXPECT_THAT(r.err, Not(HasSubstr("records read")));      // no progress line off a terminal
  EXPECT_GT(UsedOfFirstCopy(dir, "ex.db"), before + 1.0);  // the cut lengths, in metres
}

TEST_F(ExportCommand, AListingIsPublishedBesideEachFileAndDecodeAndPlotReadTheRealOutput) {
  WriteText(dir / "job.json", Job({Toolpath("Cut"), Toolpath("Again")}));
  CommandResult r = Export("job.json", "--listing");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(FilesIn(dir / "out"),
              ElementsAre("PART-1.nc", "PART-1.nc.idx", "PART-2.nc", "PART-2.nc.idx"));
  CommandResult decoded = RunCli(dir, "decode out/PART-2.nc");
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_THAT(decoded.out, HasSubstr("split by its write listing"));
  EXPECT_THAT(decoded.out, HasSubstr("(PART Again)"));
  CommandResult plotted = RunCli(dir, "plot out/PART-2.nc -o out/part-2.svg");
  ASSERT_EQ(plotted.status, 0) << plotted.err;
  EXPECT_THAT(ReadText(dir / "out/part-2.svg"), HasSubstr("<svg"));
}

TEST_F(ExportCommand, StreamedRecordsGiveTheSameProgramAsInlineRecords) {
  using reference_host::MemRecord;
  // The first number is the kind of record: 0 a rapid, 1 a line, 3 a counter-clockwise arc. The
  // end point follows, then the centre, which is left at zero for moves that are not arcs. The
  // values repeat those of Toolpath, so both jobs describe the same cut.
  std::vector<MemRecord> records = {{0, {0, 0, 0.005}, {0, 0, 0}},
                                    {1, {0, 0, -0.003}, {0, 0, 0}},
                                    {1, {0.05, 0, -0.003}, {0, 0, 0}},
                                    {3, {0.05, 0.02, -0.003}, {0.05, 0.01, -0.003}},
                                    {0, {0.05, 0.02, 0.005}, {0, 0, 0}}};
  std::string error;
  ASSERT_TRUE(reference_host::WriteRecordFile(dir / "cut.rec", records, &error)) << error;
  WriteText(dir / "inline.json", Job({Toolpath("Cut")}));
  WriteText(dir / "streamed.json",
            Job({R"({"name": "Cut", "tool": "EM6", "records_file": "cut.rec"})"}));
  // The two exports share the folder out, so they need different names; the second would otherwise
  // be refused because its file exists.
  ASSERT_EQ(Export("inline.json", "--name inline-{n}.nc").status, 0);
  CommandResult r = Export("streamed.json", "--name streamed-{n}.nc");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string program = ReadText(dir / "out/inline-1.nc");
  // Without a minimum size, two empty programs would also compare equal below.
  EXPECT_GT(program.size(), 40u);
  EXPECT_EQ(ReadText(dir / "out/streamed-1.nc"), program);
}

TEST_F(ExportCommand, AnUnknownToolIsRefusedBeforeAnythingIsWritten) {
  // The unknown tool is on the second toolpath, behind one that could be exported. An empty folder
  // then shows that the tools of the whole job are looked up before the first file is written.
  WriteText(dir / "job.json", Job({Toolpath("First"), Toolpath("Second", "NOPE")}));
  CommandResult r = Export("job.json");
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("tool NOPE of toolpath Second is not in the tool database tools.db"));
  EXPECT_THAT(r.err, HasSubstr("nothing was written"));
  EXPECT_THAT(FilesIn(dir / "out"), ::testing::IsEmpty());
  EXPECT_DOUBLE_EQ(UsedOfFirstCopy(dir, "tools.db"), 1.5);
}

// A copy booked past its life is named with its figures; the next export refuses the tool
// before writing and says how to go on, and after the reset it exports again.
TEST_F(ExportCommand, ACopyPastItsLifeIsNamedAndTheNextExportSaysHowToGoOn) {
  WriteText(dir / "job.json", Job({Toolpath("Cut")}));
  // This leaves 1.55 - 1.5 = 0.05 of life. The straight cut alone uses that up and the half circle
  // adds about 0.031, so the copy ends past its life. The first export still succeeds, as the copy
  // had life left when it began.
  ASSERT_EQ(RunCli(dir, "tools set EM6 --copy 1 --life 1.55 --db tools.db").status, 0);
  CommandResult past = Export("job.json");
  ASSERT_EQ(past.status, 0) << past.err;
  const double used = UsedOfFirstCopy(dir, "tools.db");
  char figures[64];
  // The used length is read back from the database, not worked out here, and printed with the six
  // decimals that the messages use.
  std::snprintf(figures, sizeof figures, "%.6f of 1.55 used", used);
  EXPECT_THAT(past.err, HasSubstr(std::string("tool EM6 copy 1: ") + figures + ", past its life"));

  // --force rules out the existing PART-1.nc as the reason for the refusal, leaving only the worn
  // copy.
  CommandResult refused = Export("job.json", "--force");
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr(std::string("has no usable copy left (copy 1: ") + figures));
  EXPECT_THAT(refused.err, HasSubstr("usipost tools set EM6 --copy N --used 0 --db tools.db"));
  EXPECT_DOUBLE_EQ(UsedOfFirstCopy(dir, "tools.db"), used);

  CommandResult reset = RunCli(dir, "tools set EM6 --copy 1 --used 0 --db tools.db");
  EXPECT_EQ(reset.out, "tool EM6 copy 1: 0 of 1.55 used\n");
  EXPECT_EQ(Export("job.json", "--force").status, 0);
}

TEST_F(ExportCommand, UnknownProfileKeysWarnAndStrictRefusesThem) {
  WriteText(dir / "job.json", Job({Toolpath("Cut")}));
  WriteText(dir / "odd.ini", std::string(kProfile) + "Lusictrll=1\n");
  const std::string args = "export job.json --profile odd.ini --section TEST --tools tools.db ";
  CommandResult warned = RunCli(dir, args + "--out out");
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_THAT(warned.err, HasSubstr("warning: odd.ini:18: Lusictrll: unknown key; nearest known key: Lusictrl"));
  // The same finding is a warning in the first run and an error in this one. The separate folder
  // keeps the first run's file from being the cause of the failure.
  CommandResult strict = RunCli(dir, args + "--out strict --strict");
  EXPECT_EQ(strict.status, 2);
  EXPECT_THAT(strict.err, HasSubstr("odd.ini:18: Lusictrll: unknown key; nearest known key: Lusictrl"));
  EXPECT_THAT(FilesIn(dir / "strict"), IsEmpty());
}

// The module ends a depth pass at a record it cannot map (here an arc through the axis frame)
// and still reports success: the rest of the toolpath would be lost, so the export fails.
TEST_F(ExportCommand, AToolpathCutShortAtARefusedRecordFailsTheExport) {
  WriteText(dir / "job.json", Job({Toolpath("Cut")}));
  WriteText(dir / "frame.ini", std::string(kProfile) + "MatAxeNo=1\n");
  const double before = UsedOfFirstCopy(dir, "tools.db");
  CommandResult r =
      RunCli(dir, "export job.json --profile frame.ini --section TEST --tools tools.db --out out");
  // Status 1 marks a failure met while the program was being made. The refusals before writing
  // that the other tests here check give 2.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("a toolpath was cut short at the record it refused above"));
  EXPECT_THAT(FilesIn(dir / "out"), IsEmpty());
  EXPECT_EQ(UsedOfFirstCopy(dir, "tools.db"), before);
}

// The profile copy made for --set is the export's business: a value warning names the user's
// file and its line.
TEST_F(ExportCommand, ValueWarningsNameTheUsersProfileAlsoWithSet) {
  WriteText(dir / "job.json", Job({Toolpath("Cut")}));
  WriteText(dir / "odd.ini", std::string(kProfile) + "ZG=12mm\n");
  CommandResult r = RunCli(dir,
                           "export job.json --profile odd.ini --section TEST --tools tools.db "
                           "--out out --set Nmin=7");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("odd.ini:18: ZG: the number stops before \"mm\""));
  EXPECT_THAT(r.err, Not(HasSubstr("profile.ini")));
}

// A listing beside a program always describes it: replacing the program without --listing
// removes the old one.
TEST_F(ExportCommand, AReplacedProgramKeepsNoStaleListing) {
  WriteText(dir / "job.json", Job({Toolpath("Cut")}));
  ASSERT_EQ(Export("job.json", "--listing").status, 0);
  EXPECT_THAT(FilesIn(dir / "out"), ElementsAre("PART-1.nc", "PART-1.nc.idx"));
  ASSERT_EQ(Export("job.json", "--force").status, 0);
  EXPECT_THAT(FilesIn(dir / "out"), ElementsAre("PART-1.nc"));
}

TEST_F(ExportCommand, ExistingFilesAreReplacedOnlyWithForce) {
  WriteText(dir / "job.json", Job({Toolpath("Cut")}));
  ASSERT_EQ(Export("job.json").status, 0);
  double booked = UsedOfFirstCopy(dir, "tools.db");
  // The marker text shows whether the file was touched: it must survive the refused export and be
  // gone after the forced one. The wear is compared as well, so that a refusal books nothing.
  WriteText(dir / "out/PART-1.nc", "OLD");

  CommandResult refused = Export("job.json");
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr("out/PART-1.nc already exists; use --force"));
  EXPECT_EQ(ReadText(dir / "out/PART-1.nc"), "OLD");
  EXPECT_DOUBLE_EQ(UsedOfFirstCopy(dir, "tools.db"), booked);

  ASSERT_EQ(Export("job.json", "--force").status, 0);
  EXPECT_THAT(ReadText(dir / "out/PART-1.nc"), HasSubstr("(PART Cut)"));
}

TEST_F(ExportCommand, OutputNamesFromJobDataStayInTheOutputFolder) {
  WriteText(dir / "job.json", Job({Toolpath("Cut")}, "../../etc/evil"));
  CommandResult r = Export("job.json", "--name {job}.{ext} --ext ../x");
  ASSERT_EQ(r.status, 0) << r.err;
  // The pattern first gives "../../etc/evil" + "." + "../x". The three slashes from the job name
  // and the one from the extension become underscores, and one more underscore goes in front, so
  // the name no longer starts with a dot. A slash in the pattern itself is refused instead, as the
  // table below shows.
  EXPECT_THAT(FilesIn(dir / "out"), ElementsAre("_.._.._etc_evil..._x"));
}

TEST_F(ExportCommand, ModuleTextsInLatin1ReachStderrAsUtf8) {
  // A counter-clockwise arc of 270 degrees is too wide: the module says so with a degree sign.
  WriteText(dir / "job.json", Job({R"({"name": "Wide", "tool": "EM6", "records": [
    {"rapid": [0, 0.01, 0.005]}, {"line": [0, 0.01, -0.001]},
    {"ccw": [0.01, 0, -0.001], "centre": [0, 0, -0.001]}]})"}));
  CommandResult r = Export("job.json");
  ASSERT_EQ(r.status, 0) << r.err;
  // The arc runs from 90 degrees round to 360, which gives the 270 in the message. C2 B0 is the
  // degree sign in UTF-8; in Latin-1 it is the single byte B0, so finding both bytes proves the
  // conversion.
  EXPECT_THAT(r.err, HasSubstr("usipost:  Alpha  [270.000000\xC2\xB0] > [269.290164\xC2\xB0]"));
}

struct BadArguments {
  const char* args;     // after "usipost"
  const char* message;  // part of what stderr says
};

// Inheriting from the fixture gives the rows a real mill.ini and tools.db to refer to, and
// WithParamInterface supplies GetParam.
class ExportArguments : public ExportCommand, public ::testing::WithParamInterface<BadArguments> {};

TEST_P(ExportArguments, ExitWithTwoAndSayWhy) {
  // A valid job is in place, so a row that names job.json fails for the reason it states and not
  // for a missing file.
  WriteText(dir / "job.json", Job({Toolpath("Cut")}));
  CommandResult r = RunCli(dir, GetParam().args);
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr(GetParam().message));
  EXPECT_THAT(FilesIn(dir.path), Not(::testing::Contains("out")));
}

// A near miss such as "expot" or "--tool" gets a suggestion. "frobnicate" resembles no command,
// and the line feed at the end of its expected text checks that nothing follows the name.
// missing.db and mill.ini separate a database that does not exist from a file that is not one. The
// --module row passes a good database so that the run gets as far as loading the module.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportArguments,
    ::testing::Values(
        BadArguments{"export --profile mill.ini --section TEST", "give exactly one job file"},
        BadArguments{"export job.json --section TEST", "--profile MACHINE.ini is required"},
        BadArguments{"export job.json --profile mill.ini", "--section NAME is required"},
        BadArguments{"export job.json --profile mill.ini --section TEST --tool tools.db",
                     "unknown option --tool; did you mean --tools?"},
        BadArguments{"export job.json --profile mill.ini --section TEST --out",
                     "--out needs a value"},
        BadArguments{"export job.json --profile nope.ini --section TEST",
                     "cannot read the profile nope.ini"},
        BadArguments{"export job.json --profile mill.ini --section MILL",
                     "has no section [MILL] (it has: TEST)"},
        BadArguments{"export job.json --profile mill.ini --section TEST --name out/{n}", "no '/'"},
        BadArguments{"export job.json --profile mill.ini --section TEST --name {part}.nc",
                     "unknown {part} in the name pattern"},
        BadArguments{"export job.json --profile mill.ini --section TEST --wait soon",
                     "--wait takes a number of seconds"},
        BadArguments{"export none.json --profile mill.ini --section TEST",
                     "none.json: No such file"},
        BadArguments{"export job.json --profile mill.ini --section TEST --tools missing.db",
                     "tool database missing.db does not exist"},
        BadArguments{"export job.json --profile mill.ini --section TEST --tools mill.ini",
                     "mill.ini is damaged or not a database"},
        BadArguments{
            "export job.json --profile mill.ini --section TEST --tools tools.db --module nope.so",
            "cannot load the module nope.so"},
        BadArguments{"frobnicate", "usipost: error: unknown command frobnicate\n"},
        BadArguments{"expot job.json", "unknown command expot; did you mean export?"},
        BadArguments{"tools remove EM6", "unknown tools action remove"}));

TEST_F(ExportCommand, ABadJobFileIsReportedAtItsLineAndColumnAndNothingIsWritten) {
  // The comma after "EM6" is left out on the third line. Counting from 1, the four spaces and the
  // text up to "EM6" fill columns 1 to 33 and a space takes 34, so the parser meets the quote of
  // "records" at column 35, the position expected in the message.
  WriteText(dir / "job.json",
            "{\"material\": {\"min\": [0, 0, 0], \"max\": [1, 1, 1]},\n"
            "  \"layers\": [{\"toolpaths\": [\n"
            "    {\"name\": \"Cut\", \"tool\": \"EM6\" \"records\": []}]}]}\n");
  CommandResult r = Export("job.json");
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("usipost: error: job.json:3:35: the JSON is broken here"));
  EXPECT_THAT(r.err, HasSubstr("nothing was written"));
  EXPECT_THAT(FilesIn(dir.path), Not(::testing::Contains("out")));
}

TEST(UsipostHelp, EveryCommandSaysWhatItDoesWithAnExample) {
  // Help needs no profile or tool database, so this test does without the fixture and uses an
  // empty folder.
  TempDir dir;
  CommandResult top = RunCli(dir, "--help");
  EXPECT_EQ(top.status, 0);
  EXPECT_THAT(top.out, HasSubstr("export"));
  EXPECT_THAT(top.out, HasSubstr("tools"));
  for (const char* command : {"export --help", "tools --help"}) {
    CommandResult r = RunCli(dir, command);
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_THAT(r.out, HasSubstr("usage: usipost")) << command;
    EXPECT_THAT(r.out, HasSubstr("example:\n  usipost ")) << command;
  }
  // Asking for help succeeds, but giving no command at all counts as a usage error.
  EXPECT_EQ(RunCli(dir, "").status, 2);
}

}  // namespace
}  // namespace usipost::testing
