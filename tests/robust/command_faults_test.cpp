// The usipost command under bad input and faults: files that are missing, unreadable, damaged or
// of the wrong shape, problems found before the first byte, an output folder that cannot be made,
// a disk that fills up (a write limit, and a small tmpfs where mounting is allowed), a database
// locked or read-only, and exports stopped by signals and kills at seeded moments. Each must end
// with a message naming the file and its problem, leave no file of its own behind (a kill's files
// are removed by the next export), and leave the tool database intact with exactly the wear of
// what was published.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "reference_host/record_file.h"
#include "support/cli_run.h"

namespace usipost::testing {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;

constexpr const char* kProfile =
    "[TEST]\nTyUs=0\nWithMessage=1\nDimMachine=-1,-1,-1,1,1,1\nZP=0.005\nZD=0\nZF=-0.01\n"
    "TyZp=1\nTmin=1\nTmax=24\nLusictrl=1\n"
    "HeadPcrNb=2\nHeadPcrSz0=(pu pn)\nHeadPcrSz1=(TOOL ts)\nEndPcrNb=1\nEndPcrSz0=M30\n";

// Six tools T1 to T6, each with one copy of practically endless life and some wear already.
std::string SixTools() {
  std::string text = R"({"tools": [)";
  for (int i = 1; i <= 6; ++i) {
    text += (i > 1 ? ", " : "") + std::string(R"({"name": "T)") + std::to_string(i) +
            R"(", "kind": "flat", "dim0": 0.006, "max_cut_depth": 0.002, "feed_cut": 3, )" +
            R"("copies": [{"t": )" + std::to_string(i) + R"(, "d": 1, "life": 1e9, "used": )" +
            std::to_string(i) + ".5}]}";
  }
  return text + "]}";
}

// A zigzag of `lines` feed lines in a record file (within 0.05 by 0.5): a long toolpath without
// a long job file.
void WriteZigzag(const std::string& path, int lines) {
  std::vector<reference_host::MemRecord> records = {{0, {0, 0, 0.005}, {0, 0, 0}},
                                             {1, {0, 0, -0.003}, {0, 0, 0}}};
  for (int i = 0; i < lines; ++i) {
    records.push_back({1, {(i % 2) * 0.05, (i % 25000) * 0.00002, -0.003}, {0, 0, 0}});
  }
  std::string error;
  ASSERT_TRUE(reference_host::WriteRecordFile(path, records, &error)) << error;
}

// A job of one layer per entry of `tools`, each toolpath cutting the record file with its tool.
std::string JobOf(const std::vector<std::vector<int>>& layers, const std::string& records) {
  std::string text = R"({"output_name": "PART", "material": {"min": [0, 0, -0.01], )"
                     R"("max": [0.1, 0.5, 0]}, "layers": [)";
  int n = 0;
  for (std::size_t l = 0; l < layers.size(); ++l) {
    text += (l > 0 ? ", " : "") + std::string(R"({"toolpaths": [)");
    for (std::size_t p = 0; p < layers[l].size(); ++p) {
      text += (p > 0 ? ", " : "") + std::string(R"({"name": "P)") + std::to_string(++n) +
              R"(", "tool": "T)" + std::to_string(layers[l][p]) + R"(", "records_file": ")" +
              records + R"("})";
    }
    text += "]}";
  }
  return text + "]}";
}

// The used length of copy 0 of each tool T1 to T6, as `tools export` lists it; empty when the
// database cannot be listed.
std::vector<double> UsedLengths(const TempDir& dir, const std::string& db) {
  const CommandResult r = RunCli(dir, "tools export --db " + Quote(db));
  std::vector<double> used;
  if (r.status != 0) return used;
  for (int i = 1; i <= 6; ++i) {
    const std::size_t tool = r.out.find("\"name\": \"T" + std::to_string(i) + "\"");
    const std::size_t at = tool == std::string::npos ? tool : r.out.find("\"used\": ", tool);
    if (at == std::string::npos) return {};
    used.push_back(std::stod(r.out.substr(at + 8)));
  }
  return used;
}

// SQLite's own verdict on the database file ("ok" when intact), after it has rolled back
// whatever a killed writer left in its journal.
std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open";
  }
  std::string verdict;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      verdict += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
  } else {
    verdict = sqlite3_errmsg(db);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return verdict;
}

// Files of a folder under final names (not hidden temporary ones).
std::vector<std::string> PublishedIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& name : FilesIn(dir)) {
    if (!name.empty() && name[0] != '.') names.push_back(name);
  }
  return names;
}

class CommandFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(dir / "mill.ini", kProfile);
    WriteText(dir / "tools.json", SixTools());
    ASSERT_EQ(RunCli(dir, "tools import tools.json --db tools.db").status, 0);
    WriteZigzag(dir / "zigzag.rec", 20);
    WriteText(dir / "job.json", JobOf({{1, 2}}, "zigzag.rec"));
    before = UsedLengths(dir, dir / "tools.db");
    ASSERT_EQ(before.size(), 6u);
  }

  std::string ExportArgs(const std::string& job, const std::string& out = "out",
                         const std::string& db = "tools.db") const {
    return "export " + job + " --profile mill.ini --section TEST --tools " + db + " --out " + out;
  }

  TempDir dir;
  std::vector<double> before;  // used lengths of T1 to T6 after the import
};

// --- Bad input: one row per fault, each made in the test's folder before the export runs ---

struct BadInput {
  const char* name;
  std::function<void(const TempDir&)> make;  // makes the bad file or folder
  const char* args;                          // export arguments: job, profile, tools, out
  std::vector<const char*> message;          // parts of what stderr says
};

void PrintTo(const BadInput& row, std::ostream* os) { *os << row.name; }

void Text(const TempDir& dir, const char* name, const char* text) { WriteText(dir / name, text); }


class BadInputs : public CommandFaults, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, AreNamedWithTheirProblemAndChangeNothing) {
  GetParam().make(dir);
  const std::vector<std::string> outBefore = FilesIn(dir / "out");
  const std::vector<double> usedBefore = UsedLengths(dir, dir / "tools.db");
  std::string args = std::string("export ") + GetParam().args + " --section TEST";
  if (args.find("--out") == std::string::npos) args += " --out out";
  const CommandResult r = RunCli(dir, args);
  EXPECT_THAT(r.status, AnyOf(1, 2)) << r.err;
  for (const char* part : GetParam().message) EXPECT_THAT(r.err, HasSubstr(part));
  EXPECT_EQ(FilesIn(dir / "out"), outBefore) << "not even a hidden file";
  EXPECT_EQ(UsedLengths(dir, dir / "tools.db"), usedBefore);
}

void Nothing(const TempDir&) {}

INSTANTIATE_TEST_SUITE_P(
    Files, BadInputs,
    ::testing::Values(
        BadInput{"MissingProfile", Nothing, "job.json --profile nope.ini --tools tools.db",
                 {"cannot read the profile nope.ini"}},
        BadInput{"ProfileIsAFolder",
                 [](const TempDir& d) { std::filesystem::create_directory(d / "pdir"); },
                 "job.json --profile pdir --tools tools.db",
                 {"cannot read the profile pdir: Is a directory"}},
        BadInput{"MissingJob", Nothing, "none.json --profile mill.ini --tools tools.db",
                 {"none.json: No such file"}},
        BadInput{"JobIsAFolder",
                 [](const TempDir& d) { std::filesystem::create_directory(d / "jdir"); },
                 "jdir --profile mill.ini --tools tools.db", {"jdir", "cannot be read"}},
        BadInput{"MissingToolDatabase", Nothing, "job.json --profile mill.ini --tools gone.db",
                 {"tool database gone.db does not exist"}},
        BadInput{"ToolDatabaseIsAFolder",
                 [](const TempDir& d) { std::filesystem::create_directory(d / "tdir"); },
                 "job.json --profile mill.ini --tools tdir", {"tool database tdir"}},
        BadInput{"ToolDatabaseCutInHalf",
                 [](const TempDir& d) {
                   std::filesystem::copy_file(d / "tools.db", d / "half.db");
                   std::filesystem::resize_file(d / "half.db",
                                                std::filesystem::file_size(d / "half.db") / 2);
                 },
                 "job.json --profile mill.ini --tools half.db", {"half.db is damaged"}},
        BadInput{"JobIsNotJson", [](const TempDir& d) { Text(d, "bad.json", "G1 X0 Y0\n"); },
                 "bad.json --profile mill.ini --tools tools.db",
                 {"bad.json:1:1:", "nothing was written"}},
        BadInput{"JobIsAnArray", [](const TempDir& d) { Text(d, "bad.json", "[1, 2, 3]"); },
                 "bad.json --profile mill.ini --tools tools.db",
                 {"bad.json:1:1: a JSON object {...} was expected here"}},
        BadInput{"LayersAreANumber",
                 [](const TempDir& d) {
                   Text(d, "bad.json", R"({"material": {"min": [0, 0, 0], "max": [1, 1, 1]},)"
                                       R"( "layers": 5})");
                 },
                 "bad.json --profile mill.ini --tools tools.db", {"bad.json:1:", "layers"}},
        BadInput{"ToolpathNameIsANumber",
                 [](const TempDir& d) {
                   Text(d, "bad.json", R"({"layers": [{"toolpaths": [{"name": 3}]}]})");
                 },
                 "bad.json --profile mill.ini --tools tools.db",
                 {"bad.json:1:", "expected a text in quotes, found 3"}},
        BadInput{"PointOfTwoNumbers",
                 [](const TempDir& d) {
                   Text(d, "bad.json", R"({"layers": [{"toolpaths": [{"name": "a", "tool": "T1",)"
                                       R"( "records": [{"line": [0, 0]}]}]}]})");
                 },
                 "bad.json --profile mill.ini --tools tools.db",
                 {"bad.json:1:", "a point has three numbers"}},
        BadInput{"JobCutShort",
                 [](const TempDir& d) { Text(d, "bad.json", R"({"layers": [{"toolpaths": [)"); },
                 "bad.json --profile mill.ini --tools tools.db",
                 {"bad.json:1:", "never closed (the file ends first)"}},
        BadInput{"RecordFileCutInARecord",
                 [](const TempDir& d) {
                   std::filesystem::copy_file(d / "zigzag.rec", d / "cut.rec");
                   std::filesystem::resize_file(d / "cut.rec", 2 * 49 + 20);
                   WriteText(d / "cut.json", JobOf({{1}}, "cut.rec"));
                 },
                 "cut.json --profile mill.ini --tools tools.db",
                 {"cut.rec: record 3 is cut short"}},
        BadInput{"MissingRecordFile",
                 [](const TempDir& d) { WriteText(d / "lost.json", JobOf({{1}}, "lost.rec")); },
                 "lost.json --profile mill.ini --tools tools.db",
                 {"cannot open record file ./lost.rec: No such file"}},
        // Found before the first byte: the job's tools, output names and the profile's keys.
        BadInput{"UnknownTool",
                 [](const TempDir& d) { WriteText(d / "nope.json", JobOf({{1, 9}}, "zigzag.rec")); },
                 "nope.json --profile mill.ini --tools tools.db",
                 {"tool T9 of toolpath P2 is not in the tool database tools.db",
                  "nothing was written"}},
        BadInput{"ToolWithoutAUsableCopy",
                 [](const TempDir& d) {
                   RunCli(d, "tools set T2 --copy 1 --used 2e9 --db tools.db");
                 },
                 "job.json --profile mill.ini --tools tools.db",
                 {"tool T2 of toolpath P2 has no usable copy left (copy 1: 2000000000 of 1000000000 used)",
                  "usipost tools set T2 --copy N --used 0 --db tools.db"}},
        BadInput{"OneNameForTwoFiles", Nothing,
                 "job.json --profile mill.ini --tools tools.db --name same.nc",
                 {"the export makes 2 files, and the name pattern same.nc gives them all the name "
                  "same.nc; put {n} in it"}},
        BadInput{"OutputExists",
                 [](const TempDir& d) {
                   std::filesystem::create_directory(d / "out");
                   Text(d, "out/PART-2.nc", "mine");
                 },
                 "job.json --profile mill.ini --tools tools.db",
                 {"out/PART-2.nc already exists; use --force to replace it"}},
        BadInput{"UnknownKeyUnderStrict",
                 [](const TempDir& d) { Text(d, "odd.ini", (std::string(kProfile) + "ZPP=1\n").c_str()); },
                 "job.json --profile odd.ini --tools tools.db --strict",
                 {"odd.ini:17: ZPP: unknown key; nearest known key: ZP", "--strict refuses unknown keys"}},
        BadInput{"OutputFolderUnderAFile",
                 [](const TempDir& d) { Text(d, "afile", "x"); },
                 "job.json --profile mill.ini --tools tools.db --out afile/sub",
                 {"cannot make the output folder afile/sub: Not a directory"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A tool database that another program holds locked beyond the wait: named, nothing changed.
TEST_F(CommandFaults, LockedToolDatabaseIsNamedAfterTheWait) {
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(std::string(dir / "tools.db").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const CommandResult r = RunCli(dir, ExportArgs("job.json") + " --wait 0.2");
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_THAT(r.status, AnyOf(1, 2));
  EXPECT_THAT(r.err, HasSubstr("tool database tools.db stayed locked for more than 0.2 s"));
  EXPECT_THAT(PublishedIn(dir / "out"), ::testing::IsEmpty());
  EXPECT_EQ(UsedLengths(dir, dir / "tools.db"), before);
}

// --- A disk that fills up ---

// A write limit of 128 KiB (SIGXFSZ ignored, so the write fails with EFBIG) stops a program of
// 1.3 MB at the first flush of its write buffer: the failure is named, nothing is published or booked and the partial file is
// removed, or with --keep-partial kept aside under a name that says what it is.
TEST_F(CommandFaults, WriteLimitStopsTheExportAndLeavesNothingUnlessAsked) {
  WriteZigzag(dir / "long.rec", 100000);  // past the 1 MiB write buffer
  WriteText(dir / "long.json", JobOf({{1, 2}}, "long.rec"));
  const std::string limited = "trap '' XFSZ; ulimit -f 128; " + Quote(Cli()) + " ";
  const CommandResult r = RunShell(dir, limited + ExportArgs("long.json"));
  EXPECT_EQ(r.status, 1);
  // The file and the system's reason, then the module's message with the bytes it wrote, in one
  // line.
  EXPECT_THAT(r.err, ::testing::ContainsRegex("usipost: cannot write out/PART-1\\.nc: File too "
                                             "large; the module's message: Write failure on "
                                             "\"[^\"]*\" \\(program [0-9]+, [0-9]+ blocks in "
                                             "the file\\)\n"));
  EXPECT_THAT(r.err, HasSubstr("nothing was published and no tool wear booked"));
  EXPECT_THAT(FilesIn(dir / "out"), ::testing::IsEmpty());
  EXPECT_EQ(UsedLengths(dir, dir / "tools.db"), before);
  EXPECT_EQ(IntegrityCheck(dir / "tools.db"), "ok");

  const CommandResult kept = RunShell(dir, limited + ExportArgs("long.json") + " --keep-partial");
  EXPECT_EQ(kept.status, 1);
  EXPECT_THAT(kept.err, HasSubstr("partial output kept in out/PART-1.nc.partial"));
  EXPECT_THAT(FilesIn(dir / "out"), ::testing::ElementsAre("PART-1.nc.partial"));
  EXPECT_EQ(UsedLengths(dir, dir / "tools.db"), before);
}

// A small tmpfs holding output and database fills up at the last flush of the file, when the
// module has already reported success. The partial file is removed, so the disk is free again,
// and nothing was booked.
TEST_F(CommandFaults, FullDiskIsNamedAndFreedAgain) {
  const std::string mnt = dir / "small";
  std::filesystem::create_directory(mnt);
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=508k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here: the write limit test stands for it";
  }
  WriteZigzag(dir / "long.rec", 20000);
  WriteText(dir / "long.json", JobOf({{1}}, "long.rec"));
  std::filesystem::copy_file(dir / "tools.db", mnt + "/tools.db");
  const CommandResult onFull = RunCli(dir, ExportArgs("long.json", "small/out", "small/tools.db"));
  const std::vector<double> used = UsedLengths(dir, mnt + "/tools.db");
  const std::string integrity = IntegrityCheck(mnt + "/tools.db");
  const std::vector<std::string> left = FilesIn(mnt + "/out");
  umount2(mnt.c_str(), MNT_DETACH);

  EXPECT_EQ(onFull.status, 1);
  EXPECT_THAT(onFull.err, HasSubstr("cannot write small/out/.usipost-"));
  EXPECT_THAT(onFull.err, HasSubstr("No space left on device"));
  EXPECT_THAT(onFull.err, HasSubstr("nothing was published"));
  EXPECT_THAT(left, ::testing::IsEmpty());
  EXPECT_EQ(integrity, "ok");
  EXPECT_EQ(used, before);
}

// A tool database or an output folder that cannot be written is found before the first byte
// (as root, whom file modes do not stop, on a read-only mount; skipped where neither works).
TEST_F(CommandFaults, ReadOnlyPlacesAreRefusedBeforeWriting) {
  const std::string ro = dir / "ro";
  std::filesystem::create_directories(ro + "/out");
  std::filesystem::copy_file(dir / "tools.db", ro + "/tools.db");
  bool mounted = false;
  if (geteuid() == 0) {
    mounted = mount(ro.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
              mount(nullptr, ro.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    if (!mounted) GTEST_SKIP() << "no read-only mount can be made here";
  } else {
    chmod((ro + "/tools.db").c_str(), 0444);
    chmod((ro + "/out").c_str(), 0555);
  }
  const CommandResult db = RunCli(dir, ExportArgs("job.json", "out", "ro/tools.db"));
  const CommandResult out = RunCli(dir, ExportArgs("job.json", "ro/out", "tools.db"));
  const std::vector<std::string> left = FilesIn(ro + "/out");
  if (mounted) umount2(ro.c_str(), MNT_DETACH);
  EXPECT_EQ(db.status, 2);
  EXPECT_THAT(db.err, HasSubstr("tool database ro/tools.db is read-only"));
  EXPECT_THAT(FilesIn(dir / "out"), ::testing::IsEmpty());
  EXPECT_EQ(UsedLengths(dir, ro + "/tools.db"), before);
  EXPECT_EQ(out.status, 2);
  EXPECT_THAT(out.err, HasSubstr("cannot write into the output folder ro/out: "));
  EXPECT_THAT(left, ::testing::IsEmpty());
  EXPECT_EQ(UsedLengths(dir, dir / "tools.db"), before);
}

// --- Exports killed at random moments ---

// Starts the command (paths in `args` absolute) with stdout and stderr into files in the test's
// folder; the child's id, or -1.
pid_t StartCli(const TempDir& dir, const std::vector<std::string>& args,
               const std::string& name = "kill") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = dir / (name + ".out"), err = dir / (name + ".err");
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t pid = SpawnCli(args, &actions);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// When an export is stopped, as a band of the time a whole export takes (the moment is drawn
// from it with a fixed seed, so a failure can be replayed), or in its booking: the database is
// then held locked by another writer from mid-export on, so the export waits there when stopped.
struct StopMoment {
  const char* name;
  double from, to;     // the band, as fractions of the whole export's time
  bool inTheBooking;
};

constexpr StopMoment kStopMoments[] = {
    {"early", 0.0, 0.15, false},
    {"mid-export", 0.35, 0.6, false},
    {"late", 0.7, 0.9, false},
    {"in the booking", 0, 0, true},
};

constexpr int kStopSignals[] = {SIGKILL, SIGINT, SIGTERM, SIGHUP};

// Six toolpaths of six tools into six files, stopped by each signal at each moment. After each
// run the database passes SQLite's integrity check and holds exactly the wear of what was
// published: all six tools' wear with all six programs, or none with none. A caught signal
// leaves no file at all and exits with 128 + its number; what SIGKILL leaves is removed by the
// next export into the folder.
TEST_F(CommandFaults, AStoppedExportLeavesExactlyTheWearOfWhatItPublished) {
  WriteZigzag(dir / "long.rec", 30000);
  const std::string job = dir / "kill.json";
  WriteText(job, JobOf({{1, 2, 3}, {4, 5, 6}}, dir / "long.rec"));
  const std::vector<std::string> args = {"export", job, "--profile", dir / "mill.ini", "--section",
                                         "TEST", "--tools", dir / "kill.db", "--out",
                                         dir / "kill-out", "--force", "--quiet"};

  // The whole export: how long it takes and what each toolpath books.
  std::filesystem::copy_file(dir / "tools.db", dir / "kill.db");
  const auto start = std::chrono::steady_clock::now();
  const pid_t whole = StartCli(dir, args);
  ASSERT_GT(whole, 0);
  int status = 0;
  waitpid(whole, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << status << " " << ReadText(dir / "kill.err") << ReadText(dir / "kill.out");
  std::printf("a whole export: %.3f s\n", seconds);
  const std::vector<double> whole_wear = UsedLengths(dir, dir / "kill.db");
  ASSERT_EQ(whole_wear.size(), 6u);
  for (int i = 0; i < 6; ++i) ASSERT_GT(whole_wear[i] - before[i], 1.0) << "T" << i + 1;

  std::mt19937 random(20261225);
  std::string nextJob = JobOf({{1, 2}}, "zigzag.rec");  // named apart from the stopped one
  nextJob.replace(nextJob.find("\"PART\""), 6, "\"NEXT\"");
  WriteText(dir / "next.json", nextJob);
  int runs = 0, completed = 0, stopped = 0, cutShort = 0, leftoversRemoved = 0;
  for (const StopMoment& moment : kStopMoments) {
    for (const int signal : kStopSignals) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ", " + moment.name);
      std::filesystem::remove_all(dir / "kill-out");
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(dir / "kill.db" + suffix);
      std::filesystem::copy_file(dir / "tools.db", dir / "kill.db");
      const double at = std::uniform_real_distribution<double>(moment.from, moment.to)(random);
      sqlite3* holder = nullptr;
      const pid_t pid = StartCli(dir, args);
      ASSERT_GT(pid, 0);
      if (moment.inTheBooking) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds * 0.3));
        ASSERT_EQ(sqlite3_open(std::string(dir / "kill.db").c_str(), &holder), SQLITE_OK);
        sqlite3_busy_timeout(holder, 5000);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds * 1.5));
      } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds * at));
      }
      kill(pid, signal);
      waitpid(pid, &status, 0);
      if (holder != nullptr) {
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
      }
      ++runs;

      EXPECT_EQ(IntegrityCheck(dir / "kill.db"), "ok");
      const std::vector<double> used = UsedLengths(dir, dir / "kill.db");
      const std::vector<std::string> published = PublishedIn(dir / "kill-out");
      const bool done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      // Killed between the booking's commit and the last rename, an export is booked with its
      // files (some) still hidden: the next export finishes its publication.
      const bool booked = used == whole_wear;
      completed += done ? 1 : 0;
      stopped += done ? 0 : 1;
      cutShort += booked && !done ? 1 : 0;
      EXPECT_TRUE(booked || used == before) << ReadText(dir / "kill.err");
      EXPECT_TRUE(booked || !done);
      EXPECT_EQ(published.size(), done ? 6u : booked && signal == SIGKILL ? published.size() : 0u);
      int toolsBooked = 0;
      for (std::size_t i = 0; i < used.size(); ++i) toolsBooked += used[i] != before[i] ? 1 : 0;
      std::printf("  %-10s %-15s %s %3d, %d of 6 tools booked, %zu of 6 published, %zu temporary\n",
                  strsignal(signal), moment.name,
                  WIFEXITED(status) ? "exit  " : "signal",
                  WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status), toolsBooked,
                  published.size(), FilesIn(dir / "kill-out").size() - published.size());
      if (signal != SIGKILL) {
        // Before the command has set up its handlers, the signal ends it as it would any
        // program; that is before its first file.
        const bool beforeHandlers = WIFSIGNALED(status) && WTERMSIG(status) == signal;
        if (!done && !beforeHandlers) {
          EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << status;
          EXPECT_THAT(ReadText(dir / "kill.err"), HasSubstr("interrupted, nothing published"));
        }
        EXPECT_EQ(FilesIn(dir / "kill-out").size(), published.size()) << "no temporary file";
        continue;
      }
      // The next export into the folder removes what the killed one left, or finishes its
      // publication when it was booked.
      const bool leftovers = FilesIn(dir / "kill-out").size() > published.size();
      const CommandResult next = RunCli(dir, ExportArgs("next.json", "kill-out", "kill.db"));
      EXPECT_EQ(next.status, 0) << next.err;
      if (leftovers && !booked) {
        EXPECT_THAT(next.err, HasSubstr("temporary files"));
        ++leftoversRemoved;
      }
      if (leftovers && booked) {
        EXPECT_THAT(next.err, HasSubstr("finished the publication of"));
      }
      std::vector<std::string> names = FilesIn(dir / "kill-out");
      for (const std::string& name : names) EXPECT_NE(name[0], '.') << name;
      EXPECT_EQ(names.size(), booked ? 8u : 2u) << "six programs with their booking, and NEXT's";
    }
  }
  std::printf("%d stopped exports: %d completed before the signal, %d stopped (%d of them killed "
              "after their booking, finished by the next export); leftovers of %d killed ones "
              "removed by the next export\n",
              runs, completed, stopped, cutShort, leftoversRemoved);
}

// A database another program locks in the middle of an export: the booking waits --wait, then
// fails; nothing is booked or published and the files go.
TEST_F(CommandFaults, ADatabaseLockedDuringTheExportBooksNothingAndLeavesNoFile) {
  WriteZigzag(dir / "long.rec", 60000);
  WriteText(dir / "locked.json", JobOf({{1, 2, 3}, {4, 5, 6}}, dir / "long.rec"));
  const pid_t pid = StartCli(dir, {"export", dir / "locked.json", "--profile", dir / "mill.ini",
                                   "--section", "TEST", "--tools", dir / "tools.db", "--out",
                                   dir / "locked-out", "--quiet", "--wait", "0.3"});
  ASSERT_GT(pid, 0);
  // Locked once the first file is being written, past the checks before writing.
  for (int waited = 0; waited < 5000 && FilesIn(dir / "locked-out").empty(); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(std::string(dir / "tools.db").c_str(), &holder), SQLITE_OK);
  sqlite3_busy_timeout(holder, 5000);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  int status = 0;
  waitpid(pid, &status, 0);
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string err = ReadText(dir / "kill.err");
  EXPECT_THAT(err, HasSubstr("tool database " + dir / "tools.db" +
                             " stayed locked for more than 0.3 s"));
  EXPECT_THAT(err, HasSubstr("nothing was published and no tool wear booked"));
  EXPECT_THAT(FilesIn(dir / "locked-out"), ::testing::IsEmpty());
  EXPECT_EQ(UsedLengths(dir, dir / "tools.db"), before);
}

// A second Ctrl-C ends the export at once; the database stays as it was.
TEST_F(CommandFaults, ASecondInterruptionEndsAtOnceAndBooksNothing) {
  WriteZigzag(dir / "long.rec", 60000);
  WriteText(dir / "twice.json", JobOf({{1, 2, 3}, {4, 5, 6}}, dir / "long.rec"));
  const pid_t pid = StartCli(dir, {"export", dir / "twice.json", "--profile", dir / "mill.ini",
                                   "--section", "TEST", "--tools", dir / "tools.db", "--out",
                                   dir / "twice-out", "--quiet"});
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  kill(pid, SIGINT);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) ||
              (WIFEXITED(status) && WEXITSTATUS(status) == 130))
      << status;
  EXPECT_EQ(IntegrityCheck(dir / "tools.db"), "ok");
  EXPECT_EQ(UsedLengths(dir, dir / "tools.db"), before);
  EXPECT_THAT(PublishedIn(dir / "twice-out"), ::testing::IsEmpty());
}

// The seconds from `start` until `pid` ends, with its wait status.
double SecondsUntilEnd(pid_t pid, std::chrono::steady_clock::time_point start, int* status) {
  waitpid(pid, status, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A job whose loading takes long: its record file (sparse, a billion bytes) is read whole for
// the extent of each of its six toolpaths, then again for the survey of the Z band. A stop
// signal during the load ends the export there, not once the load is done.
TEST_F(CommandFaults, AStopSignalDuringTheJobLoadEndsTheLoad) {
  {
    std::FILE* f = std::fopen((dir / "sparse.rec").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(fileno(f), 49LL * 20000000), 0);
    std::fclose(f);
  }
  WriteText(dir / "sparse.json", JobOf({{1, 1, 1, 1, 1, 1}}, "sparse.rec"));
  const std::vector<std::string> args = {"export", dir / "sparse.json", "--profile",
                                         dir / "mill.ini", "--section", "TEST", "--tools",
                                         dir / "none.db", "--out", dir / "sparse-out"};
  // The whole load: the export then fails on the missing database. The second time the file
  // is read from memory, as it is for the interrupted loads.
  auto start = std::chrono::steady_clock::now();
  int status = 0;
  double whole = 0;
  for (int i = 0; i < 2; ++i) {
    start = std::chrono::steady_clock::now();
    whole = SecondsUntilEnd(StartCli(dir, args, "whole"), start, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << ReadText(dir / "whole.err");
  }
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    start = std::chrono::steady_clock::now();
    const pid_t pid = StartCli(dir, args);
    std::this_thread::sleep_for(std::chrono::duration<double>(whole * 0.2));
    kill(pid, signal);
    const double stopped = SecondsUntilEnd(pid, start, &status);
    std::printf("%s during a load of %.2f s: ended after %.2f s\n", strsignal(signal), whole,
                stopped);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << status;
    EXPECT_EQ(ReadText(dir / "kill.err"), "usipost: interrupted, nothing published\n");
    EXPECT_LT(stopped, whole * 0.4);  // signalled at a fifth of it
  }
}

// A stop signal while an export writes its views, after its publication: the views stop at once
// and their hidden files go; the programs stay published with their wear.
TEST_F(CommandFaults, AStopSignalDuringTheViewsEndsThem) {
  WriteZigzag(dir / "long.rec", 300000);
  WriteText(dir / "viewed.json", JobOf({{1, 2}}, dir / "long.rec"));
  const pid_t pid = StartCli(dir, {"export", dir / "viewed.json", "--profile", dir / "mill.ini",
                                   "--section", "TEST", "--tools", dir / "tools.db", "--out",
                                   dir / "viewed-out", "--quiet", "--view"});
  ASSERT_GT(pid, 0);
  for (int waited = 0; waited < 20000 && PublishedIn(dir / "viewed-out").empty(); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(PublishedIn(dir / "viewed-out").empty());
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) ||
              (WIFEXITED(status) && WEXITSTATUS(status) == 130))
      << status << " " << ReadText(dir / "kill.err");
  const std::vector<std::string> names = FilesIn(dir / "viewed-out");
  for (const std::string& name : names) EXPECT_NE(name[0], '.') << name;
  EXPECT_THAT(names, ::testing::Contains("PART-1.nc.idx"));
  EXPECT_THAT(names, ::testing::Not(::testing::Contains("PART-2.nc.html")));
  EXPECT_NE(UsedLengths(dir, dir / "tools.db"), before);
}

// Whether the folder holds a hidden file of the export of process `pid`.
bool HasFileOf(const std::vector<std::string>& names, pid_t pid) {
  const std::string prefix = ".usipost-" + std::to_string(pid) + "-";
  for (const std::string& name : names) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Two exports of the same names into one folder and one database at once, both past their
// checks before either books: the one that books second finds the names claimed and books
// nothing, and no later export has anything to finish or retry.
TEST_F(CommandFaults, TwoExportsOfTheSameNamesAtOncePublishAndBookOnce) {
  WriteZigzag(dir / "long.rec", 60000);
  WriteText(dir / "same.json", JobOf({{1, 2, 3}, {4, 5, 6}}, dir / "long.rec"));
  const auto args = [&](const std::string& out, const std::string& db) {
    return std::vector<std::string>{"export", dir / "same.json", "--profile", dir / "mill.ini",
                                    "--section", "TEST", "--tools", dir / db, "--out", dir / out,
                                    "--quiet"};
  };
  // What one export books, alone.
  std::filesystem::copy_file(dir / "tools.db", dir / "alone.db");
  const pid_t alone = StartCli(dir, args("alone-out", "alone.db"), "alone");
  int status = 0;
  waitpid(alone, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(dir / "alone.err");
  const std::vector<double> once = UsedLengths(dir, dir / "alone.db");

  for (int attempt = 0; attempt < 5; ++attempt) {
    std::filesystem::remove_all(dir / "same-out");
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(dir / "same.db" + suffix);
    std::filesystem::copy_file(dir / "tools.db", dir / "same.db");
    const pid_t a = StartCli(dir, args("same-out", "same.db"), "a");
    const pid_t b = StartCli(dir, args("same-out", "same.db"), "b");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    bool atOnce = false;  // both wrote a file of their own before either published one
    for (int waited = 0; waited < 10000 && !atOnce; ++waited) {
      const std::vector<std::string> names = FilesIn(dir / "same-out");
      if (!PublishedIn(dir / "same-out").empty()) break;
      atOnce = HasFileOf(names, a) && HasFileOf(names, b);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int statusA = 0, statusB = 0;
    waitpid(a, &statusA, 0);
    waitpid(b, &statusB, 0);
    if (!atOnce) continue;  // one was done before the other began: no race to hold
    ASSERT_TRUE(WIFEXITED(statusA) && WIFEXITED(statusB));
    const int exits[] = {WEXITSTATUS(statusA), WEXITSTATUS(statusB)};
    const std::string errors[] = {ReadText(dir / "a.err"), ReadText(dir / "b.err")};
    const int loser = exits[0] == 0 ? 1 : 0;
    EXPECT_EQ(exits[1 - loser], 0) << errors[1 - loser];
    EXPECT_EQ(exits[loser], 1) << errors[loser];
    // Found at its booking (the names claimed), or at the open of a later file of its own when
    // the other export had published by then.
    EXPECT_THAT(errors[loser], AnyOf(HasSubstr("; nothing was booked"),
                                     HasSubstr("already exists; use --force to replace it")));
    EXPECT_THAT(errors[loser], HasSubstr("the export failed; nothing was published and no tool "
                                         "wear booked"));
    EXPECT_EQ(UsedLengths(dir, dir / "same.db"), once);
    EXPECT_EQ(PublishedIn(dir / "same-out").size(), 6u);
    EXPECT_EQ(FilesIn(dir / "same-out").size(), 6u) << "no hidden file left";
    // Nothing is left to finish or settle.
    std::string nextJob = JobOf({{1, 2}}, "zigzag.rec");
    nextJob.replace(nextJob.find("\"PART\""), 6, "\"NEXT\"");
    WriteText(dir / "next.json", nextJob);
    const CommandResult next = RunCli(dir, ExportArgs("next.json", "same-out", "same.db"));
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, "");
    return;
  }
  ADD_FAILURE() << "the two exports never ran at once in five attempts";
}

}  // namespace
}  // namespace usipost::testing

namespace usipost::testing {
namespace {

// Ctrl-C during the import of a program that never ends: the import stops at once (within half
// a second of the signal), exits with 128 + SIGINT and leaves no job file.
TEST(ImportInterruption, CtrlCEndsAnEndlessProgramAtOnceAndLeavesNoJob) {
  TempDir dir;
  WriteText(dir / "endless.ngc",
            "G0 X0 Y0 Z5\n(MSG, started)\no1 while [1]\nG1 X1 F100\nG1 X0\no1 endwhile\nM2\n");
  const pid_t pid = StartCli(dir, {"import", dir / "endless.ngc", "-o", dir / "endless.json",
                                   "--records-threshold", "10"});
  ASSERT_GT(pid, 0);
  // The note of the program's second line: the import is running, its handlers set.
  for (int waited = 0; waited < 10000 && ReadText(dir / "kill.err").find("started") == std::string::npos;
       ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_THAT(ReadText(dir / "kill.err"), HasSubstr("note:"));
  kill(pid, SIGINT);
  const auto sent = std::chrono::steady_clock::now();
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0 &&
         std::chrono::steady_clock::now() - sent < std::chrono::milliseconds(500)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool ended = WIFEXITED(status) || WIFSIGNALED(status);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "the import still ran half a second after Ctrl-C";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
  const std::string err = ReadText(dir / "kill.err");
  EXPECT_THAT(err, HasSubstr("interrupted"));
  EXPECT_THAT(err, HasSubstr("no job was written"));
  std::vector<std::string> left = FilesIn(dir.path);
  EXPECT_THAT(left, ::testing::UnorderedElementsAre("endless.ngc", "kill.out", "kill.err"));
}

}  // namespace
}  // namespace usipost::testing
