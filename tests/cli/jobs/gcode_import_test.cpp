// usipost import and usipost export of a G-code program, run for real: a generated program of a
// few thousand lines goes through the job file (inline records and record files) unchanged, and
// through export and decode to the machine records its moves give; a program that cannot be
// followed leaves no job behind; --date fixes the date the programs print.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/jobs/job_file.h"
#include "cli/jobs/toolpath_extent.h"
#include "reference_host/record_file.h"
#include "support/command_run.h"
#include "support/decoded_moves.h"
#include "support/gcode_import_run.h"
#include "support/gcode_program_generator.h"

namespace usipost::testing {
namespace {

// Records in host units, whole toolpaths at a time, exported in one pass: the band of the
// depth passes holds every point and the machine counts in thousandths of a millimetre.
constexpr const char* kProfile =
    "[MILL]\n"
    "TyUs=2\n"
    "ZP=0.07\nZD=0.06\nZF=-0.1\n"
    "XyzIni=0,0,0.08\nXyzUp=0,0,0.08\nXyzTch=0,0,0.08\n"
    "XyzVTM=1000,1000,1000\nXyzMTI=1000,1000,1000\n"
    "IjkVTM=1000,1000,1000\nIjkMTI=1000,1000,1000\n"
    "DimMachine=-1,-1,-1,1,1,1\n"
    "Tmin=0\nTmax=99\n"
    "HeadTotNb=1\nHeadTotSz0=(MADE p2 AT p3)\n";

// The dim0 values are in metres and stand for diameters: T1's 0.006 is the 6 mm tool behind the 17
// mm (20 less 3) the compensation test expects. The tool names match the T words of the programs
// below, so renaming one breaks the exports that load it.
constexpr const char* kTools =
    "{\"tools\": [\n"
    " {\"name\": \"T0\", \"kind\": \"flat\", \"dim0\": 0.006, \"copies\": [{\"t\": 0, \"d\": "
    "0}]},\n"
    " {\"name\": \"T1\", \"kind\": \"flat\", \"dim0\": 0.006, \"copies\": [{\"t\": 1, \"d\": "
    "1}]},\n"
    " {\"name\": \"T2\", \"kind\": \"flat\", \"dim0\": 0.004, \"copies\": [{\"t\": 2, \"d\": "
    "2}]},\n"
    " {\"name\": \"T3\", \"kind\": \"flat\", \"dim0\": 0.002, \"copies\": [{\"t\": 3, \"d\": 3}]}\n"
    "]}\n";

// Gives each test its own folder with a profile and a filled tool database. The tests write a
// program there and run the real command on it. The member dir has to stay declared first, because
// program and job are initialised from it in declaration order.
struct ImportCommandTest : ::testing::Test {
  ScratchDir dir;
  std::string program = dir / "part.nc";
  std::string job = dir / "part.json";

  // The database is built by running tools import, so the exports read what the command itself
  // wrote. A failed assertion here makes gtest skip the test body, which could not export without
  // the database.
  void SetUp() override {
    WriteFileBytes(dir / "mill.ini", kProfile);
    WriteFileBytes(dir / "tools.json", kTools);
    const CommandResult tools =
        RunUsipost({"tools", "import", dir / "tools.json", "--db", dir / "tools.db"}, dir);
    ASSERT_EQ(tools.status, 0) << tools.err;
  }

  // Takes a job file or a G-code program as input. The options in more go after the fixed ones,
  // and the status is left to the caller, as some tests expect a failure. With --quiet in the
  // list, a test that reads the export's summary has to build its own command line.
  CommandResult Export(const std::string& input, const std::string& out,
                       std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"export",    input,  "--profile", dir / "mill.ini",
                                     "--section", "MILL", "--tools",   dir / "tools.db",
                                     "--out",     out,    "--quiet"};
    args.insert(args.end(), more.begin(), more.end());
    return RunUsipost(args, dir);
  }
};

// The records of a toolpath read back from its job: inline, or from its record file.
std::vector<reference_host::MemRecord> RecordsOf(const reference_host::MemToolpath& toolpath) {
  // An empty recordsFile means that the job holds the records inline.
  if (toolpath.recordsFile.empty()) return toolpath.records;
  std::vector<reference_host::MemRecord> records;
  reference_host::RecordFileReader reader;
  std::string error;
  // An EXPECT, since gtest's ASSERT macros return without a value and cannot stand in a function
  // that returns one.
  EXPECT_EQ(reference_host::OpenRecordFile(reader, toolpath.recordsFile, &error), 1) << error;
  PathRecord bytes;
  // Only a result of 1 delivers a record; the loop ends at the first other result. The round trip
  // test then compares the number of records with the import's before it looks at them.
  while (reference_host::ReadRecordFile(reader, &bytes, &error) == 1) {
    records.push_back(cli::RecordFromBytes(bytes.bytes));
  }
  return records;
}

// Compares the coordinates byte for byte, with no tolerance, so a number that changes in its last
// bit on the way through the job counts as different, and so do 0.0 and -0.0.
bool SameRecord(const reference_host::MemRecord& a, const reference_host::MemRecord& b) {
  return a.type == b.type && std::memcmp(a.end, b.end, sizeof a.end) == 0 &&
         std::memcmp(a.centre, b.centre, sizeof a.centre) == 0;
}

// The machine records the module writes for the job's records in one pass: a rapid retracts,
// traverses and plunges; a feed move or an arc is written when it moves on the grid.
std::vector<MachineMove> ExpectedMoves(const reference_host::MemJob& job, double clearance) {
  std::vector<MachineMove> moves;
  // The position is kept twice: pos in millimetres on the machine grid, last in metres for
  // comparison with the records. Both start at the profile's XyzIni, 0,0,0.08 m. They are declared
  // outside the loops because the machine's position carries over from one toolpath and layer to
  // the next.
  double pos[3] = {0, 0, 80}, last[3] = {0, 0, 0.08};
  for (const reference_host::MemLayer& layer : job.layers) {
    for (const reference_host::MemToolpath& toolpath : layer.toolpaths) {
      for (const reference_host::MemRecord& r : RecordsOf(toolpath)) {
        double q[3];
        bool changed = false, near = true;
        for (int i = 0; i < 3; ++i) {
          // Metres to millimetres, rounded to a thousandth: 0.0123456 m gives 12345.6, then
          // floor(12346.1) = 12346, then 12.346 mm. Halves go up for negative values too, where
          // std::round would take them away from zero.
          q[i] = std::floor(r.end[i] * 1e6 + 0.5) / 1000;
          changed = changed || q[i] != pos[i];
          // This compares the unrounded end with the last grid position, so a point can be near
          // and still have changed. From X 0.010 m to 0.0100006 m is 0.6 micrometres, which is
          // near, yet the grid value goes from 10 to 10.001.
          near = near && std::fabs(r.end[i] - last[i]) <= 1e-6;
        }
        // An arc is judged by X and Y alone. One that ends on the X and Y grid point where it
        // began gives no record, even if its Z differs.
        const bool xyChanged = q[0] != pos[0] || q[1] != pos[1];
        // A rapid to a new place gives two records: code 10 above the target at the clearance
        // height, then code 20 down to the target itself.
        if (r.type == 0 && !near) {
          moves.push_back({10, {q[0], q[1], clearance}});
          moves.push_back({20, {q[0], q[1], q[2]}});
        } else if (r.type <= 1 && changed) {
          moves.push_back({20, {q[0], q[1], q[2]}});
        } else if (r.type >= 2 && xyChanged) {
          moves.push_back({r.type == 2 ? 30 : 40, {q[0], q[1], q[2]}});
        }
        // Updated after each record, whether or not it gave a move. Setting last from the rounded
        // q rather than from r.end makes the next record compare with where the machine stands, so
        // rounding errors do not add up.
        for (int i = 0; i < 3; ++i) {
          pos[i] = q[i];
          last[i] = q[i] / 1000;
        }
      }
    }
  }
  return moves;
}

TEST_F(ImportCommandTest, GeneratedProgramRoundTripsThroughTheJobAndTheExport) {
  const std::string text = test_support::GenerateProgram(30);
  // Guards the test's own input: a generator that came to write short programs would leave the
  // round trip passing with little tested.
  ASSERT_GT(std::count(text.begin(), text.end(), '\n'), 2000);
  WriteFileBytes(program, text);
  // The threshold of 200 lies between the sizes of the generated toolpaths, so that some are
  // stored inline and others in record files. The checks of inFiles below hold it to that.
  const CommandResult imported =
      RunUsipost({"import", program, "-o", job, "--records-threshold", "200"}, dir);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_THAT(imported.out, ::testing::HasSubstr("30 toolpaths in 1 layer"));
  EXPECT_THAT(imported.out, ::testing::HasSubstr("120 holes of drilling cycles expanded"));
  EXPECT_THAT(imported.out, ::testing::HasSubstr("30 arcs (helical or outside the XY plane)"));
  EXPECT_THAT(imported.out, ::testing::HasSubstr("records in "));

  // The job holds exactly the records of the import, whether inline or in record files.
  reference_host::MemJob read;
  std::string error;
  ASSERT_EQ(cli::ReadJobFile(job, &read, &error), 1) << error;
  // The same text imported without the command or a job file gives the records to compare with.
  const test_support::ImportRun direct = test_support::Import(text);
  ASSERT_TRUE(direct.ok) << direct.error.message;
  ASSERT_EQ(read.layers.size(), 1u);
  const auto& fromJob = read.layers[0].toolpaths;
  const auto& fromImport = direct.job.layers[0].toolpaths;
  ASSERT_EQ(fromJob.size(), fromImport.size());
  int inFiles = 0;
  for (size_t t = 0; t < fromJob.size(); ++t) {
    EXPECT_EQ(fromJob[t].name, fromImport[t].name);
    EXPECT_EQ(fromJob[t].toolName, fromImport[t].toolName);
    EXPECT_EQ(fromJob[t].inputFileName, program);
    inFiles += fromJob[t].recordsFile.empty() ? 0 : 1;
    const std::vector<reference_host::MemRecord> records = RecordsOf(fromJob[t]);
    ASSERT_EQ(records.size(), fromImport[t].records.size()) << fromJob[t].name;
    for (size_t r = 0; r < records.size(); ++r) {
      // ASSERT stops at the first record that differs, instead of printing the thousands that may
      // follow it.
      ASSERT_TRUE(SameRecord(records[r], fromImport[t].records[r]))
          << fromJob[t].name << " record " << r << ": " << test_support::RecordText(records[r])
          << " / " << test_support::RecordText(fromImport[t].records[r]);
    }
  }
  // Both ways of storing records must have occurred, or one of them went untested.
  EXPECT_GT(inFiles, 0);
  EXPECT_LT(inFiles, 30);

  // Export and decode: the machine records are the moves of the program on the machine grid.
  const CommandResult exported = Export(job, dir / "out");
  ASSERT_EQ(exported.status, 0) << exported.err;
  const CommandResult decoded = RunUsipost({"decode", dir / "out/part-1.nc", "--csv"}, dir);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  // The expected moves come from the job as read back, and the clearance is given in millimetres
  // like the moves; 70 corresponds to ZP=0.07 in kProfile.
  const std::vector<MachineMove> expected = ExpectedMoves(read, 70);
  const std::vector<MachineMove> actual = DecodedMoves(decoded.out);
  ASSERT_EQ(actual.size(), expected.size());
  // Makes sure that the comparison below covers a good number of arcs and not just straight moves.
  EXPECT_GT(std::count_if(actual.begin(), actual.end(),
                          [](const MachineMove& m) { return m.code == 30 || m.code == 40; }),
            200);
  for (size_t i = 0; i < actual.size(); ++i) {
    ASSERT_EQ(actual[i].code, expected[i].code) << "move " << i;
    for (int k = 0; k < 3; ++k) {
      ASSERT_NEAR(actual[i].v[k], expected[i].v[k], 1e-3) << "move " << i << " value " << k;
    }
  }
}

TEST_F(ImportCommandTest, ExportTakesAProgramDirectlyWithTheSameResult) {
  WriteFileBytes(program, test_support::GenerateProgram(3));
  ASSERT_EQ(RunUsipost({"import", program, "-o", job, "--quiet"}, dir).status, 0);
  // The program's first line prints the time of the export. Without a fixed date, two runs on
  // either side of a full second would differ.
  const std::vector<std::string> date = {"--date", "2024-03-05 07:08:09"};
  const CommandResult viaJob = Export(job, dir / "via-job", date);
  ASSERT_EQ(viaJob.status, 0) << viaJob.err;
  const CommandResult direct = Export(program, dir / "direct", date);
  ASSERT_EQ(direct.status, 0) << direct.err;
  const std::string a = ReadFileBytes(dir / "via-job/part-1.nc");
  const std::string b = ReadFileBytes(dir / "direct/part-1.nc");
  // Two empty files would also be equal, so the size is checked first.
  EXPECT_GT(a.size(), 1000u);
  EXPECT_EQ(a, b);
  // The date is printed day first: 2024-03-05 becomes 05/03/2024. Day and month differ here, so
  // swapping them would show.
  EXPECT_EQ(a.rfind("(MADE 05/03/2024 AT 07:08:09)", 0), 0u) << a.substr(0, 40);
}

TEST_F(ImportCommandTest, ExportDateMustBeADate) {
  WriteFileBytes(program, "G0 X0 Y0 Z5\n");
  const CommandResult r = Export(program, dir / "out", {"--date", "5 March 2024"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, ::testing::HasSubstr("--date takes a local date and time"));
}

TEST_F(ImportCommandTest, SourceDateEpochFixesTheDate) {
  WriteFileBytes(program, "G0 X0 Y0 Z5\n");
  const char* zone = std::getenv("TZ");
  // Copied before setenv, which may invalidate the string getenv returned.
  const std::string savedZone = zone != nullptr ? zone : "";
  setenv("SOURCE_DATE_EPOCH", "0", 1);  // 1 January 1970 in UTC
  // The date is printed in local time, so the zone must be fixed too: five hours west of UTC,
  // second 0 falls on 31/12/1969.
  setenv("TZ", "UTC", 1);
  const CommandResult r = Export(program, dir / "out");
  unsetenv("SOURCE_DATE_EPOCH");
  // The zone is put back before the first ASSERT, which would otherwise leave the test early with
  // UTC still set for later tests in this process. An unset TZ is unset again, since an empty one
  // is not the same thing.
  if (zone != nullptr) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(dir / "out/part-1.nc").rfind("(MADE 01/01/1970 AT 00:00:00)", 0), 0u);
}

// Names made from the program's file name and comments hold nothing a job file refuses.
TEST_F(ImportCommandTest, TheJobOfAProgramWithHostileNamesReadsBack) {
  const std::string hostile = dir / "rough;1 (a).nc";
  WriteFileBytes(hostile, "; Pocket (x)\tend\nT1 M6\nG0 X0 Y0 Z5\nG1 Z-1\n");
  ASSERT_EQ(RunUsipost({"import", hostile, "-o", job, "--quiet"}, dir).status, 0);
  reference_host::MemJob read;
  std::string error;
  ASSERT_TRUE(cli::ReadJobFile(job, &read, &error)) << error;
  // The semicolon and both brackets each become an underscore, while the space stays.
  EXPECT_EQ(read.outputName, "rough_1 _a_");
  // The closing bracket and the tab after it are replaced one by one, hence two underscores before
  // "end".
  EXPECT_EQ(read.layers.at(0).toolpaths.at(0).name, "Pocket _x__end");
  // The path is altered in the same way, so it no longer names the file on disk.
  EXPECT_EQ(read.layers.at(0).toolpaths.at(0).inputFileName, dir / "rough_1 _a_.nc");
}

TEST_F(ImportCommandTest, AProgramThatCannotBeFollowedLeavesNoJob) {
  // The fault is reported at 3:5, the "#" of the third line, after "G1 X".
  WriteFileBytes(program, "G0 X0 Y0 Z5\nG1 X1\nG1 X#<depth>\n");
  const CommandResult r = RunUsipost({"import", program, "-o", job}, dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, ::testing::HasSubstr(program + ":3:5: the parameter #<depth> is not set"));
  EXPECT_THAT(r.err, ::testing::HasSubstr("no job was written"));
  std::vector<std::string> left;
  // The whole folder is listed, rather than just looking for part.json, so that a temporary or
  // record file left behind fails the test too. The order of a directory listing is unspecified,
  // so the match ignores it.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(left, ::testing::UnorderedElementsAre(".stdout", ".stderr", "part.nc", "mill.ini",
                                                    "tools.json", "tools.db"));
}

TEST_F(ImportCommandTest, ExportOfABadProgramWritesNothing) {
  WriteFileBytes(program, "G0 X0 Y0 Z5\nM98 P100\n");
  const CommandResult r = Export(program, dir / "out");
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, ::testing::HasSubstr(program + ":2:1: the subprogram O100 of M98 is not in the program"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out/part-1.nc"));
}

TEST_F(ImportCommandTest, SummaryAndWarningsOfProgramsAsControllersTakeThem) {
  // The first move gives only Z, so X and Y have to come from --start. The two unknown M codes
  // stand around it to show that they are skipped and counted.
  WriteFileBytes(program, "M62 P1\nG1 Z-1 F100\nM300 S30\nG1 X5\n");
  const CommandResult r = RunUsipost({"import", program, "-o", job, "--start", "1,2,3"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr(
                         "2 M codes the import does not know skipped (M62, M300; --strict"));
  EXPECT_THAT(r.err, ::testing::HasSubstr(program + ":2: the program moves before it gives X, "
                                                    "Y and Z: the tool is taken to start at X, "
                                                    "Y, Z 1, 2, 3"));
  reference_host::MemJob read;
  std::string error;
  ASSERT_EQ(cli::ReadJobFile(job, &read, &error), 1) << error;
  const std::vector<reference_host::MemRecord> records = RecordsOf(read.layers[0].toolpaths[0]);
  // The start point as a rapid, the plunge to Z-1 and the line to X5.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(test_support::RecordText(records[0]), "rapid 1 2 3");
  EXPECT_EQ(test_support::RecordText(records[1]), "line 1 2 -1");

  // The job of the first run exists by now, so --force makes sure that the refusal comes from
  // --strict and not from the existing file. Strict mode stops at the first unknown code, M62.
  const CommandResult strict =
      RunUsipost({"import", program, "-o", job, "--strict", "--force"}, dir);
  EXPECT_EQ(strict.status, 2);
  EXPECT_THAT(strict.err, ::testing::HasSubstr(program + ":1:1: M62 is not an M code"));
}

TEST_F(ImportCommandTest, CutsBeforeTheToolChangeBookTheToolInTheSpindle) {
  // T2 is only selected on line 3: the cuts before the M6 on line 6 are T1's.
  WriteFileBytes(program, "T1 M6\nG0 X0 Y0 Z5\nT2\nG1 Z-1 F100\nG1 X10\nT2 M6\nG1 Y10\n");
  // Spelled out instead of calling Export, whose --quiet would drop the summary checked below.
  const CommandResult r = RunUsipost({"export",    program, "--profile", dir / "mill.ini",
                                      "--section", "MILL",  "--tools",   dir / "tools.db",
                                      "--out",     dir / "out"},
                                     dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("2 toolpaths in 1 layer,"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("tool T1 copy 1: 0.0"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("tool T2 copy 1: 0.0"));
}

// Cutter compensation offsets by the diameter of the tool table given, else by that of the tool
// database's tool; the first point of the offset square shows which.
TEST_F(ImportCommandTest, CompensationTakesTheDiameterOfTheToolTableOrTheDatabase) {
  // G41 has no D word, so the diameter is that of the loaded tool, T1. The path turns left at X20,
  // and compensation to the left keeps inside that corner: radius 5 from the table's D10 stops at
  // 15, radius 3 from the database at 17.
  WriteFileBytes(program, "T1 M6\nG0 X0 Y0 Z0\nG41\nG1 X20\nY20\nG40 X0\nM2\n");
  WriteFileBytes(dir / "tools.tbl", "T1 P1 D10 Z-3 ;end mill\n\nT2 P2 D1\n");
  const struct {
    std::vector<std::string> options;
    double firstX;  // mm: 20 less the radius
  } kSources[] = {{{"--tool-table", dir / "tools.tbl"}, 15}, {{"--tools", dir / "tools.db"}, 17}};
  for (const auto& source : kSources) {
    // Both rounds write the same job, so the second needs --force.
    std::vector<std::string> args = {"import", program, "-o", job, "--quiet", "--force"};
    args.insert(args.end(), source.options.begin(), source.options.end());
    const CommandResult r = RunUsipost(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    reference_host::MemJob read;
    std::string error;
    ASSERT_EQ(cli::ReadJobFile(job, &read, &error), 1) << error;
    ASSERT_GE(read.layers[0].toolpaths[0].records.size(), 2u);
    // Record 0 is the rapid and record 1 the first compensated move. The job is in metres, hence
    // the factor of 1000.
    EXPECT_NEAR(read.layers[0].toolpaths[0].records[1].end[0] * 1000, source.firstX, 1e-9);
  }
  // Export given the program imports it with the diameters of its own tool database.
  const CommandResult exported = Export(program, dir / "out");
  EXPECT_EQ(exported.status, 0) << exported.err;
  WriteFileBytes(dir / "bad.tbl", "T1 P1 D10\nT2 K4\n");
  const CommandResult bad = RunUsipost({"import", program, "-o", job, "--force", "--tool-table",
                                        dir / "bad.tbl"},
                                       dir);
  EXPECT_EQ(bad.status, 2);
  EXPECT_THAT(bad.err, ::testing::HasSubstr("bad.tbl:2: unexpected 'K'"));
}

// A subroutine the program calls but does not define: NAME.ngc beside the program, else in the
// --include folders in order; a program on standard input looks beside the user. A fault in a
// subroutine file is reported at its line in that file.
TEST_F(ImportCommandTest, SubroutineFilesComeFromTheProgramsFolderAndTheIncludeFolders) {
  // The folder searched first lacks pocket.ngc, so the import has to go on to the second to find
  // it.
  std::filesystem::create_directories(dir / "first");
  std::filesystem::create_directories(dir / "second");
  WriteFileBytes(dir / "second/pocket.ngc", "o<pocket> sub\nG1 X#1 F100\no<pocket> endsub\nM2\n");
  WriteFileBytes(dir / "first/bad.ngc", "o<bad> sub\nG1 X[#1/0]\no<bad> endsub\n");
  WriteFileBytes(program, "G0 X0 Y0 Z5\no<pocket> call [4]\nM2\n");
  const CommandResult r = RunUsipost({"import", program, "-o", job, "--include", dir / "first",
                                      "--include", dir / "second"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // The call passes 4 as #1, so the subroutine adds one line, to X4, after the program's rapid.
  EXPECT_THAT(r.out, ::testing::HasSubstr("2 records (1 rapid, 1 line, 0 arc)"));
  const CommandResult without = RunUsipost({"import", program, "-o", job, "--force"}, dir);
  EXPECT_EQ(without.status, 2);
  EXPECT_THAT(without.err, ::testing::HasSubstr(program + ":2:1: the subroutine o<pocket> is not defined"));

  WriteFileBytes(dir / "second/main.ngc", "G0 X0 Y0 Z5\no<pocket> call [4]\no<bad> call [1]\nM2\n");
  // Run through the shell, as the program arrives on standard input and the current folder
  // matters: pocket.ngc is found there without an --include. The message repeats ../first as it
  // was given, and column 8 is the division sign in "G1 X[#1/0]".
  const std::string fromInput = "cd " + ShellQuoted(dir / "second") + " && " +
                                ShellQuoted(CliPath()) + " import - -o - --include ../first" +
                                " <main.ngc >/dev/null 2>" + ShellQuoted(dir / "input.err");
  const int raw = std::system(fromInput.c_str());
  // std::system returns a wait status, so the exit code has to be taken out of it.
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << raw;
  EXPECT_THAT(ReadFileBytes(dir / "input.err"),
              ::testing::HasSubstr("../first/bad.ngc:2:8: a division by zero"));

  EXPECT_EQ(RunUsipost({"import", program, "--include", dir / "none"}, dir).status, 2);
}

// The summary names each dialect the import took, with its first line.
TEST_F(ImportCommandTest, SummaryNamesTheDialectsTaken) {
  WriteFileBytes(program, "%prog1\n$H\nM4 S0\nG0 X0 Y0 Z0\nG1 X5 S0\nG2 X15 Y0 I5 K0 S500\n");
  const CommandResult r = RunUsipost({"import", program, "-o", job, "--travel-as-rapids"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("  1 \"%\" line with text after it (a program name) "
                                          "taken as \"%\" (first at line 1)\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("  1 grbl command (\"$H\", \"$X\") skipped (first at "
                                          "line 2)\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("  1 feed move with the spindle or laser off (M5, S0) "
                                          "written as rapids (first at line 5)\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("  1 arc with a zero centre word along the plane's "
                                          "normal (K0 in G17) taken as none (first at line 6)\n"));
}

TEST_F(ImportCommandTest, OptionsAreChecked) {
  WriteFileBytes(program, "G0 X0 Y0 Z5\n");
  // The first list names its type because the compiler cannot deduce one from nested braces; the
  // others follow it. The cases cover values out of range or malformed, an output that would
  // overwrite the program, a start point without exactly three coordinates, and no program at all.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"import", program, "--tolerance", "0"},
        {"import", program, "--tolerance", "abc"},
        {"import", program, "--records-threshold", "1.5"},
        {"import", program, "-o", program},
        {"import", program, "--start", "1,2"},
        {"import", program, "--start", "1,2,3,4"},
        {"import"}}) {
    EXPECT_EQ(RunUsipost(args, dir).status, 2) << args.back();
  }
}

}  // namespace
}  // namespace usipost::testing
