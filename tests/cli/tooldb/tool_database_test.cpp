// The SQLite tool database: wear booked by exports running at once is never lost, a locked,
// missing or damaged database is told clearly, the tool file round-trips through import and
// export, and the radius at a depth follows the steps, else the kind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "cli/tooldb/tool_database.h"
#include "cli/tooldb/tool_file.h"
#include "cli/tooldb/tool_radius.h"
#include "reference_host/memory_host.h"
#include "support/cli_run.h"

namespace usipost::testing {
namespace {

using ::testing::HasSubstr;

// Only copy 0 gets a known life and wear; the tests work out their sums from these two numbers.
TOutil ToolWithWear(double used) {
  TOutil t = reference_host::MakeTool(3, 3);
  t.copyLife[0] = 100;
  t.copyUsed[0] = used;
  return t;
}

// Each test starts from a database with one tool, EM6, whose copy 0 has used 10 of a life of 100.
// Tests open their own handles on the same path, which is how they play several exports or an
// editor at work together.
class ToolDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    cli::ToolDatabase db;
    // The number is how long to wait for a lock, in milliseconds: the test that passes 100 expects
    // a message about 0.1 s.
    ASSERT_TRUE(cli::OpenToolDatabase(db, path, cli::OpenMode::Create, 1000, &error)) << error;
    ASSERT_TRUE(cli::PutTools(db, {{"EM6", ToolWithWear(10)}}, &error)) << error;
  }

  // Reads the wear of copy 0 through a handle of its own, so it sees what is stored in the file
  // and not a save still waiting in a test's handle. It uses EXPECT because ASSERT can't be used
  // in a function that returns a value.
  double StoredWear() {
    cli::ToolDatabase db;
    std::string error;
    TOutil t;
    EXPECT_TRUE(cli::OpenToolDatabase(db, path, cli::OpenMode::MustExist, 1000, &error)) << error;
    EXPECT_EQ(cli::GetTool(db, "EM6", &t, &error), 1) << error;
    return t.copyUsed[0];
  }

  // This must stay declared before path, whose initialiser uses it: members are initialised in the
  // order of declaration.
  TempDir dir;
  std::string path = dir / "tools.db";
};

// Books what the handle has saved, under one fixed export id. The test of finished exports relies
// on that id when it names "4242-17".
int Book(cli::ToolDatabase& db, std::string* error,
         const std::vector<cli::PublicationRename>& renames = {},
         const std::vector<std::string>& finished = {}) {
  return cli::BookSavedTools(db, "4242-17", renames, finished, error);
}

// Wear is booked as a difference, not as a total. Both handles read 10, then cut 2.5 and 4.0;
// storing totals would leave 14 and lose the first export's 2.5, while adding differences gives
// 16.5.
TEST_F(ToolDatabaseTest, SavesAreBookedOnlyAtTheBookingAndTwoExportsBothHaveTheirWear) {
  cli::ToolDatabase a, b;
  std::string error;
  ASSERT_TRUE(cli::OpenToolDatabase(a, path, cli::OpenMode::MustExist, 1000, &error)) << error;
  ASSERT_TRUE(cli::OpenToolDatabase(b, path, cli::OpenMode::MustExist, 1000, &error)) << error;
  EXPECT_EQ(a.journalMode, "wal");
  TOutil ra, rb;
  ASSERT_EQ(cli::GetTool(a, "EM6", &ra, &error), 1);
  ASSERT_EQ(cli::GetTool(b, "EM6", &rb, &error), 1);  // both read 10 before either saves
  ra.copyUsed[0] += 2.5;
  rb.copyUsed[0] += 4.0;
  // SaveTool only records the tool in the handle; the file changes at BookSavedTools.
  cli::SaveTool(a, "EM6", ra);
  cli::SaveTool(b, "EM6", rb);
  EXPECT_DOUBLE_EQ(StoredWear(), 10);  // nothing booked before publication

  // The module reads its own save back within the export.
  reference_host::ToolStore store = cli::MakeToolStore(a);
  TOutil again;
  ASSERT_EQ(store.get(store.context, "EM6", &again), 1);
  // The same tool now has two values: 12.5 for the export that saved it, still 10 for every other
  // reader.
  EXPECT_DOUBLE_EQ(again.copyUsed[0], 12.5);

  ASSERT_TRUE(Book(a, &error)) << error;
  EXPECT_DOUBLE_EQ(StoredWear(), 12.5);
  ASSERT_TRUE(Book(b, &error)) << error;  // 14 from b's view, 16.5 stored
  EXPECT_DOUBLE_EQ(StoredWear(), 16.5);
  // booked holds what this booking added to each copy, 4.0, and bookedAs the tool as it was
  // stored, 16.5, which is not the 14 that b had saved.
  EXPECT_DOUBLE_EQ(b.booked["EM6"][0], 4.0);
  EXPECT_DOUBLE_EQ(b.bookedAs["EM6"].copyUsed[0], 16.5);

  // A later booking of the same reading adds only what was cut since the first.
  ra.copyUsed[0] += 1.0;
  // ra now says 13.5 and 12.5 of it is booked, so 1.0 is added to 16.5. Counting from the first
  // reading of 10 again would add 3.5 and end at 20.
  cli::SaveTool(a, "EM6", ra);
  ASSERT_TRUE(Book(a, &error)) << error;
  EXPECT_DOUBLE_EQ(StoredWear(), 17.5);
}

// The booking compares the saved tool with the one first read and writes only the members that
// differ. Writing the whole tool would put back the old feed over the editor's 4.5.
TEST_F(ToolDatabaseTest, AMemberTheModuleChangedIsStoredAndOthersKeepTheirStoredValue) {
  cli::ToolDatabase a, editor;
  std::string error;
  ASSERT_TRUE(cli::OpenToolDatabase(a, path, cli::OpenMode::MustExist, 1000, &error));
  ASSERT_TRUE(cli::OpenToolDatabase(editor, path, cli::OpenMode::MustExist, 1000, &error));
  TOutil r;
  ASSERT_EQ(cli::GetTool(a, "EM6", &r, &error), 1);
  TOutil edited = ToolWithWear(10);
  edited.feedCut = 4.5;  // someone edits the feed meanwhile
  ASSERT_TRUE(cli::PutTools(editor, {{"EM6", edited}}, &error));
  r.copyLife[0] = 120;  // the export changes the life of copy 0
  // This save still carries the feed as read before the edit; being unchanged by the export, it
  // must not count as a change.
  cli::SaveTool(a, "EM6", r);
  ASSERT_TRUE(Book(a, &error)) << error;
  TOutil stored;
  ASSERT_EQ(cli::GetTool(editor, "EM6", &stored, &error), 1);
  EXPECT_DOUBLE_EQ(stored.feedCut, 4.5);
  EXPECT_DOUBLE_EQ(stored.copyLife[0], 120);
}

// Another writer changes a copy while an export runs (its wear, T, D and life): the booking keeps
// every change and adds only what the export cut.
TEST_F(ToolDatabaseTest, AConcurrentWritersChangeOfACopyIsKeptAtTheBooking) {
  cli::ToolDatabase a, editor;
  std::string error;
  ASSERT_TRUE(cli::OpenToolDatabase(a, path, cli::OpenMode::MustExist, 1000, &error));
  ASSERT_TRUE(cli::OpenToolDatabase(editor, path, cli::OpenMode::MustExist, 1000, &error));
  TOutil r;
  ASSERT_EQ(cli::GetTool(a, "EM6", &r, &error), 1);
  TOutil edited = r;
  // The wear goes down here, from 10 to 3, so the booking has to add to the stored value: 3 + 2.5
  // = 5.5, where the export's own total would be 12.5.
  edited.copyUsed[0] = 3;   // a new copy fitted
  edited.copyT[1] = 7;
  edited.copyD[1] = 17;
  edited.copyLife[1] = 55;
  ASSERT_TRUE(cli::PutTools(editor, {{"EM6", edited}}, &error));
  r.copyUsed[0] += 2.5;  // what the export cut
  // r still holds the old T, D and life of copy 1. They equal what was read, so the editor's 7, 17
  // and 55 stay.
  cli::SaveTool(a, "EM6", r);
  ASSERT_TRUE(Book(a, &error)) << error;
  TOutil stored;
  ASSERT_EQ(cli::GetTool(editor, "EM6", &stored, &error), 1);
  EXPECT_DOUBLE_EQ(stored.copyUsed[0], 5.5);
  EXPECT_EQ(stored.copyT[1], 7);
  EXPECT_EQ(stored.copyD[1], 17);
  EXPECT_DOUBLE_EQ(stored.copyLife[1], 55);
}

TEST_F(ToolDatabaseTest, ABookingOnADatabaseLockedTooLongFailsAndBooksNothing) {
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, and keeps it
  // until the ROLLBACK below.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  cli::ToolDatabase db;
  std::string error;
  // A short wait of 100 ms keeps the test quick, as both CheckWritable and the booking have to run
  // into it.
  ASSERT_TRUE(cli::OpenToolDatabase(db, path, cli::OpenMode::MustExist, 100, &error)) << error;
  TOutil r;
  ASSERT_EQ(cli::GetTool(db, "EM6", &r, &error), 1) << error;  // readers are not held up
  EXPECT_FALSE(cli::CheckWritable(db, &error));
  EXPECT_THAT(error, HasSubstr("stayed locked for more than 0.1 s"));
  r.copyUsed[0] += 1;
  cli::SaveTool(db, "EM6", r);
  // A rename is passed along so that the end of the test can show that a failed booking leaves
  // neither wear nor renames behind.
  EXPECT_FALSE(Book(db, &error, {{"/o/.t", "/o/t", false}}));
  EXPECT_THAT(error, HasSubstr("stayed locked for more than"));
  // The lock is let go before the checks, so they see the final state with no writer in the way.
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_DOUBLE_EQ(StoredWear(), 10);
  std::vector<cli::PendingPublication> publications;
  ASSERT_TRUE(cli::ReadPublications(db, &publications, &error)) << error;
  EXPECT_TRUE(publications.empty());
}

// The renames of a booking are kept with it until a later booking names that export finished.
TEST_F(ToolDatabaseTest, TheRenamesOfABookingStayUntilALaterBookingFinishesThem) {
  cli::ToolDatabase db;
  std::string error;
  ASSERT_TRUE(cli::OpenToolDatabase(db, path, cli::OpenMode::MustExist, 100, &error)) << error;
  // No tool was saved in this handle: a booking may carry renames alone.
  ASSERT_TRUE(Book(db, &error, {{"", "/o/a.nc.idx", true}, {"/o/.x.a.nc", "/o/a.nc", false}}));
  std::vector<cli::PendingPublication> publications;
  ASSERT_TRUE(cli::ReadPublications(db, &publications, &error)) << error;
  ASSERT_EQ(publications.size(), 1u);
  EXPECT_EQ(publications[0].exportId, "4242-17");
  // The size is asserted because the lines below index both entries. Their order counts too: they
  // come back as they were given.
  ASSERT_EQ(publications[0].renames.size(), 2u);
  EXPECT_EQ(publications[0].renames[0].from, "");
  EXPECT_EQ(publications[0].renames[1].to, "/o/a.nc");
  EXPECT_FALSE(publications[0].renames[1].replace);

  // Another export's booking names 4242-17 as finished. It brings no renames of its own, so
  // nothing at all should be left.
  ASSERT_TRUE(cli::BookSavedTools(db, "77-8", {}, {"4242-17"}, &error)) << error;
  // Emptied first, so that the check below does not depend on whether the read replaces or
  // appends.
  publications.clear();
  ASSERT_TRUE(cli::ReadPublications(db, &publications, &error)) << error;
  EXPECT_TRUE(publications.empty());
}

TEST_F(ToolDatabaseTest, ACopysWearAndLifeAreSetAndAReadOnlyDatabaseIsTold) {
  cli::ToolDatabase db;
  std::string error;
  ASSERT_TRUE(cli::OpenToolDatabase(db, path, cli::OpenMode::MustExist, 100, &error)) << error;
  // NaN means "leave as it is": this call sets the used length to 0.25 and keeps the life of 100,
  // and the later one does the reverse. Zero can't play that part, as it is a real used length.
  EXPECT_EQ(cli::SetToolCopy(db, "EM6", 0, 0.25, std::nan(""), &error), 1) << error;
  // The result tells three cases apart: 1 for done, 0 for a tool that isn't there, and -1, seen
  // with GetTool, for an error.
  EXPECT_EQ(cli::SetToolCopy(db, "NONE", 0, 0, 1, &error), 0);
  TOutil t;
  ASSERT_EQ(cli::GetTool(db, "EM6", &t, &error), 1);
  EXPECT_DOUBLE_EQ(t.copyUsed[0], 0.25);
  EXPECT_DOUBLE_EQ(t.copyLife[0], 100);
  EXPECT_EQ(cli::SetToolCopy(db, "EM6", 0, std::nan(""), 175, &error), 1) << error;
  ASSERT_EQ(cli::GetTool(db, "EM6", &t, &error), 1);
  EXPECT_DOUBLE_EQ(t.copyUsed[0], 0.25);
  EXPECT_DOUBLE_EQ(t.copyLife[0], 175);
  // Closed before the mode changes, because a file already open for writing keeps its access
  // whatever chmod says.
  cli::CloseToolDatabase(db);

  chmod(path.c_str(), 0444);
  // Opening still succeeds, since reading is allowed; the refusal comes only when CheckWritable
  // asks.
  ASSERT_TRUE(cli::OpenToolDatabase(db, path, cli::OpenMode::MustExist, 100, &error)) << error;
  if (geteuid() != 0) {  // root writes read-only files
    EXPECT_FALSE(cli::CheckWritable(db, &error));
    EXPECT_THAT(error, HasSubstr("tools.db is read-only"));
  }
}

// Asks SQLite directly, not through ToolDatabase, whose opening may itself switch the mode. A file
// that can't be opened gives an empty string.
std::string JournalMode(const std::string& path) {
  sqlite3* db = nullptr;
  std::string mode;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(
        db, "PRAGMA journal_mode",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) = values[0];
          // Any other value would make sqlite3_exec stop with SQLITE_ABORT.
          return 0;
        },
        &mode, nullptr);
  }
  // Closed even when the open failed, since SQLite may hand back a handle in that case too.
  sqlite3_close(db);
  return mode;
}

TEST_F(ToolDatabaseTest, TheDatabaseIsInWalModeWhenMadeAndWhenMadeWithoutIt) {
  EXPECT_EQ(JournalMode(path), "wal");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // WAL mode is stored in the file and lasts across connections, so it has to be switched off here
  // to get a database made without it.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  ASSERT_EQ(JournalMode(path), "delete");
  cli::ToolDatabase tdb;
  std::string error;
  ASSERT_TRUE(cli::OpenToolDatabase(tdb, path, cli::OpenMode::MustExist, 1000, &error)) << error;
  EXPECT_EQ(JournalMode(path), "wal");
}

TEST_F(ToolDatabaseTest, ADamagedOrForeignFileIsToldNotUsed) {
  std::string error;
  cli::ToolDatabase db;
  // A full page of text without SQLite's header, so the content gives it away and not a short
  // length.
  WriteText(dir / "garbage.db", std::string(4096, 'x'));
  EXPECT_FALSE(
      cli::OpenToolDatabase(db, dir / "garbage.db", cli::OpenMode::MustExist, 100, &error));
  EXPECT_THAT(error, HasSubstr("is damaged or not a database"));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "other.db").c_str(), &other), SQLITE_OK);
  // This one is a sound SQLite database, only not ours: the refusal must come from looking at its
  // version and tables.
  sqlite3_exec(other, "CREATE TABLE t (x)", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Create mode must not take over an existing database of another kind by adding its tables to
  // it.
  EXPECT_FALSE(cli::OpenToolDatabase(db, dir / "other.db", cli::OpenMode::Create, 100, &error));
  EXPECT_THAT(error, HasSubstr("is not a usipost tool database"));
  EXPECT_FALSE(cli::OpenToolDatabase(db, dir / "none.db", cli::OpenMode::MustExist, 100, &error));
  EXPECT_THAT(error, HasSubstr("does not exist; create it with: usipost tools import"));
}

// A file of another program that carries our schema version is refused as it is: not switched
// to WAL, no table added.
TEST_F(ToolDatabaseTest, AForeignFileWithOurVersionIsRefusedUnchanged) {
  const std::string foreign = dir / "foreign.db";
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(foreign.c_str(), &other), SQLITE_OK);
  // The version and the table name both match; only the missing column kind tells this file apart.
  ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE tools (name TEXT); PRAGMA user_version = 1", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  cli::ToolDatabase db;
  std::string error;
  EXPECT_FALSE(cli::OpenToolDatabase(db, foreign, cli::OpenMode::MustExist, 100, &error));
  EXPECT_THAT(error, HasSubstr("is not a usipost tool database (schema version 1, but table "
                               "tools has no column kind)"));
  // A new SQLite file is in delete mode. Finding it so after the refusal shows that the tables are
  // checked before the switch to WAL.
  EXPECT_EQ(JournalMode(foreign), "delete");
}

// A life or used length that is not a finite number (text, infinite) fails the read,
// naming the tool and the copy; `tools set` still mends it.
TEST_F(ToolDatabaseTest, ACopyLengthThatIsNoNumberIsRefusedNamingToolAndCopy) {
  // The values are pasted into the SQL as literals, hence the inner quotes. '1e3x' starts like a
  // number and would pass as 1000 if only its beginning were read, and 9e999 overflows to
  // infinity.
  struct Case {
    const char* column;
    const char* value;
    const char* told;
  } cases[] = {{"used", "'abc'", "its used length is not a finite number ('abc')"},
               {"life", "'1e3x'", "its life is not a finite number ('1e3x')"},
               {"used", "9e999", "its used length is not a finite number (inf)"}};
  for (const Case& c : cases) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // Copies are stored counting from 0 and told counting from 1, so copy = 2 here is "copy 3" in
    // the message.
    const std::string sql = std::string("UPDATE tool_copies SET ") + c.column + " = " + c.value +
                            " WHERE tool = 'EM6' AND copy = 2";
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    cli::ToolDatabase db;
    std::string error;
    ASSERT_TRUE(cli::OpenToolDatabase(db, path, cli::OpenMode::MustExist, 100, &error)) << error;
    TOutil t;
    EXPECT_EQ(cli::GetTool(db, "EM6", &t, &error), -1) << c.value;
    EXPECT_THAT(error, HasSubstr(std::string("tool EM6 copy 3: ") + c.told)) << c.value;
    // Both lengths are given, so whichever column was spoiled is replaced. The tool reads well
    // again, and the next case starts from a sound database.
    EXPECT_EQ(cli::SetToolCopy(db, "EM6", 2, 0, 100, &error), 1) << error;
    EXPECT_EQ(cli::GetTool(db, "EM6", &t, &error), 1) << error;
  }
}

// An import over copies with booked wear refuses to lose it, saying how much, unless --force.
TEST_F(ToolDatabaseTest, AnImportThatWouldLoseBookedWearIsRefusedUnlessForced) {
  // The file says 4 used where the database has 10, so importing it would lose 6, the amount the
  // message must name.
  WriteText(dir / "tools.json", R"({"tools": [{"name": "EM6", "kind": "flat", "dim0": 0.006, )"
                                R"("copies": [{"t": 3, "d": 3, "life": 100, "used": 4}]}]})");
  const CommandResult refused = RunCli(dir, "tools import tools.json --db tools.db");
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("the import would lose 6 of booked tool wear; nothing was "
                                     "imported:\nusipost:   tool EM6 copy 1: 6 (used 10 in the "
                                     "database, 4 in the file)\n"));
  // The refusal comes before anything is written, so the stored wear is untouched.
  EXPECT_EQ(StoredWear(), 10);
  const CommandResult forced = RunCli(dir, "tools import tools.json --db tools.db --force");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(StoredWear(), 4);
  // As much wear as stored, or more, loses nothing.
  WriteText(dir / "tools.json", R"({"tools": [{"name": "EM6", "kind": "flat", "dim0": 0.006, )"
                                R"("copies": [{"t": 3, "d": 3, "life": 100, "used": 4}]}]})");
  // The forced import left 4 stored and the file also says 4, so this passes without --force.
  EXPECT_EQ(RunCli(dir, "tools import tools.json --db tools.db").status, 0);
}

// Two databases are used so that the second export can only know what the first one wrote. If the
// two texts are equal, nothing was lost or rounded on the way.
TEST(ToolFile, AnExportedToolFileImportsAsTheSameTools) {
  TempDir dir;
  std::string examples = SourceDir() + "/examples/tools.json";
  ASSERT_EQ(RunCli(dir, "tools import " + Quote(examples) + " --db a.db").status, 0);
  CommandResult first = RunCli(dir, "tools export --db a.db --output first.json");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(RunCli(dir, "tools import first.json --db b.db").status, 0);
  CommandResult second = RunCli(dir, "tools export --db b.db");
  EXPECT_EQ(second.out, ReadText(dir / "first.json"));
  // Pi / 2 with all the digits a double needs to read back the same; fewer would shift the angle a
  // little at each round trip.
  EXPECT_THAT(second.out, HasSubstr("\"angle1\": 1.5707963267948966"));

  CommandResult list = RunCli(dir, "tools list --db b.db");
  EXPECT_THAT(list.out,
              HasSubstr("EM6              flat       0.006  T3/D3 12.5 of 150, T13/D13 0 of 150"));
  CommandResult show = RunCli(dir, "tools show V90 --db b.db");
  EXPECT_THAT(show.out, HasSubstr("kind             3 (vee)"));
  EXPECT_THAT(show.out, HasSubstr("   1        0.0029         0.003"));
  EXPECT_EQ(RunCli(dir, "tools show NOPE --db b.db").status, 1);
}

TEST(ToolFile, AFaultyToolFileIsPlaced) {
  std::vector<cli::NamedTool> tools;
  std::string error;
  EXPECT_FALSE(
      cli::ReadToolText(R"({"tools": [{"name": "A", "kind": "cone"}]})", "t.json", &tools, &error));
  // The column is where the wrong value begins, the quote before cone.
  EXPECT_EQ(error, "t.json:1:34: unknown tool kind \"cone\": flat, ball, vee, bull or a number");
  EXPECT_FALSE(cli::ReadToolText(R"({"tools": [{"name": "A", "copies": [{"d": 1}]}]})", "t.json",
                                 &tools, &error));
  // A missing key has no place of its own, so the opening brace of the copy that lacks it is
  // given.
  EXPECT_EQ(error, "t.json:1:37: a tool copy needs the key \"t\"");
}

// dim0 acts as the diameter, so the radius is at most half of it. dim2 is the tip's diameter for a
// vee and the corner radius for a bull nose.
struct RadiusCase {
  const char* what;
  int kind;
  double dim0, angle1, dim2;
  double depth;
  double radius;
};

// Named by what it tries, not its address: the test names stay the same from run to run.
void PrintTo(const RadiusCase& c, std::ostream* os) { *os << c.what; }

class ToolRadius : public ::testing::TestWithParam<RadiusCase> {};

TEST_P(ToolRadius, FollowsTheKindAndDimensions) {
  const RadiusCase& c = GetParam();
  TOutil t = reference_host::MakeTool();
  t.kind = c.kind;
  t.dim0 = c.dim0;
  t.angle1 = c.angle1;
  t.dim2 = c.dim2;
  EXPECT_NEAR(cli::ToolRadiusAtDepth(t, c.depth), c.radius, 1e-12) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToolRadius,
    ::testing::Values(
        RadiusCase{"flat", 1, 0.006, 0, 0, 0.001, 0.003},
        RadiusCase{"unknown kind as flat", 9, 0.006, 0, 0, 0, 0.003},
        RadiusCase{"ball at its tip", 2, 0.004, 0, 0, 0, 0},
        RadiusCase{"ball halfway up its radius", 2, 0.004, 0, 0, 0.001, std::sqrt(3e-6)},
        RadiusCase{"ball above its radius", 2, 0.004, 0, 0, 0.003, 0.002},
        RadiusCase{"vee 90 degrees", 3, 0.006, M_PI / 2, 0.0002, 0.001, 0.0011},
        RadiusCase{"vee capped by its diameter", 3, 0.006, M_PI / 2, 0.0002, 0.01, 0.003},
        RadiusCase{"bull nose at the tip", 4, 0.01, 0, 0.002, 0, 0.003},
        RadiusCase{"bull nose above its corner", 4, 0.01, 0, 0.002, 0.002, 0.005}));

TEST(ToolRadiusSteps, StepsWinOverTheKind) {
  TOutil t = reference_host::MakeTool();
  t.kind = 2;
  t.toolStepCount = 2;
  t.toolSteps[0] = {0, 0.001};
  // Between two steps the radius is interpolated: depth 0.001 is halfway from 0 to 0.002, so the
  // radius is halfway from 0.001 to 0.003.
  t.toolSteps[1] = {0.002, 0.003};
  EXPECT_NEAR(cli::ToolRadiusAtDepth(t, 0.001), 0.002, 1e-12);
}

TEST(ConcurrentExports, BothBookTheirWearInOneDatabase) {
  TempDir dir;
  std::string examples = SourceDir() + "/examples";
  ASSERT_EQ(RunCli(dir, "tools import " + Quote(examples + "/tools.json") + " --db one.db").status,
            0);
  ASSERT_EQ(RunCli(dir, "tools import " + Quote(examples + "/tools.json") + " --db both.db").status,
            0);
  std::string exportArgs = "export " + Quote(examples + "/job.json") + " --profile " +
                           Quote(examples + "/machine.ini") + " --section MILL3 --quiet";
  ASSERT_EQ(RunCli(dir, exportArgs + " --tools one.db --out single").status, 0);
  // Two at once: the shell starts both, then waits for both.
  std::string cli = Quote(Cli()) + " " + exportArgs + " --tools both.db --out ";
  // Each process is waited for by its id, because a plain wait would return 0 whatever they
  // returned. Joining the two results with | fails the command if either export failed.
  CommandResult r = RunShell(dir, cli + "a & first=$!; " + cli +
                                      "b & second=$!; wait $first; a=$?; "
                                      "wait $second; b=$?; exit $((a | b))");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<cli::NamedTool> single, both, start;
  std::string error;
  ASSERT_TRUE(
      cli::ReadToolText(RunCli(dir, "tools export --db one.db").out, "one", &single, &error));
  ASSERT_TRUE(
      cli::ReadToolText(RunCli(dir, "tools export --db both.db").out, "both", &both, &error));
  ASSERT_TRUE(cli::ReadToolFile(examples + "/tools.json", &start, &error));
  auto used = [](const std::vector<cli::NamedTool>& tools, const std::string& name) {
    for (const cli::NamedTool& t : tools) {
      if (t.first == name) return t.second.copyUsed[0];
    }
    // A missing tool gives -1, which makes the difference below negative and so fails the check
    // instead of passing as unused.
    return -1.0;
  };
  ASSERT_EQ(both.size(), start.size());
  int toolsUsed = 0;  // the tool file also holds tools of the G-code example, unused here
  for (const cli::NamedTool& t : start) {
    // The example tools come with wear already on them, so the starting value is taken off before
    // runs are compared.
    double once = used(single, t.first) - t.second.copyUsed[0];
    EXPECT_GE(once, 0) << t.first;
    toolsUsed += once > 0 ? 1 : 0;
    EXPECT_NEAR(used(both, t.first) - t.second.copyUsed[0], 2 * once, 1e-9) << t.first;
  }
  // Without this count the test would also pass if no wear were booked at all, since 0 is twice 0.
  EXPECT_EQ(toolsUsed, 3);
  EXPECT_EQ(FilesIn(dir / "a"), FilesIn(dir / "b"));
}

}  // namespace
}  // namespace usipost::testing
