// The tool database's SQL: the schema, reading and writing one tool's rows, the booking that
// merges the module's saved records into what is stored, the journal of publications, and the
// store functions of the reference host. Every
// statement is prepared with bound parameters; the column names come from the constant table
// of tool_fields.h, never from data.
#include "cli/tooldb/tool_database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cli/files/replaced_file.h"
#include "cli/reporting/host_messages.h"
#include "cli/tooldb/tool_fields.h"
#include "cli/tooldb/tool_radius.h"

namespace usipost::cli {
namespace {

// Keeps tools in an SQLite file and lets an export change them without losing what others write
// meanwhile. OpenToolDatabase must come first; it checks or creates the tables. During an export
// StoreGet reads a tool through GetTool, which notes the record in readAt, and StoreSave puts the
// changed record in saved, in memory only. BookSavedTools then merges each saved record with the
// row stored by that time and commits the result together with the journal of file renames. The
// statements in ToolStatements are prepared on first use and reused until CloseToolDatabase.
constexpr int kSchemaVersion = 1;

}  // namespace

// A prepared statement, finalized when it goes out of scope.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement() = default;
  // Copying is deleted because two owners would finalize the same handle twice. Finalizing null
  // does nothing, so a statement that was never prepared needs no check.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt); }
};

// Statements are prepared once per connection and kept with it.
struct ToolStatements {
  Statement selectTool, selectCopies, selectSteps, upsertTool, deleteCopies, insertCopy,
      deleteSteps, insertStep, listNames, insertRename;
};

namespace {

// NOT NULL with a default means that a row inserted without a column reads as 0 or empty text, not
// as null.
const char* ColumnType(ToolFieldType type) {
  return type == ToolFieldType::Integer ? "INTEGER NOT NULL DEFAULT 0"
         : type == ToolFieldType::Real  ? "REAL NOT NULL DEFAULT 0"
                                        : "TEXT NOT NULL DEFAULT ''";
}

std::string CreateToolsTableSql() {
  std::string sql = "CREATE TABLE tools (name TEXT PRIMARY KEY NOT NULL";
  for (const ToolField& f : kToolFields)
    sql += std::string(", ") + f.name + " " + ColumnType(f.type);
  return sql + ")";
}

// The CHECK repeats the index range of the record's copies. WriteToolRows inserts indices 0 to
// kToolCopies - 1, so raising kToolCopies above 10 would make its inserts fail here.
constexpr const char* kCreateCopiesSql =
    "CREATE TABLE tool_copies (tool TEXT NOT NULL REFERENCES tools(name) ON DELETE CASCADE, "
    "copy INTEGER NOT NULL CHECK (copy BETWEEN 0 AND 9), t INTEGER NOT NULL, d INTEGER NOT NULL, "
    "life REAL NOT NULL, used REAL NOT NULL, PRIMARY KEY (tool, copy))";
// The step number only keeps the order: ReadToolRows sorts by it and fills the record's list from
// 0, so gaps close up. The rows go with their tool only while foreign keys are switched on.
constexpr const char* kCreateStepsSql =
    "CREATE TABLE tool_steps (tool TEXT NOT NULL REFERENCES tools(name) ON DELETE CASCADE, "
    "step INTEGER NOT NULL CHECK (step BETWEEN 0 AND 19), depth REAL NOT NULL, "
    "radius REAL NOT NULL, PRIMARY KEY (tool, step))";

// The renames of each booked publication; an export's rows stay until a later export finds its
// files renamed and removes them in its own booking.
// Its final names are the names the export claims: a later export whose booking finds one of
// them claimed by a publication still pending, or taken on disk, books nothing.
constexpr const char* kCreatePublicationsSql =
    "CREATE TABLE IF NOT EXISTS publications (export TEXT NOT NULL, seq INTEGER NOT NULL, "
    "temp TEXT NOT NULL, final TEXT NOT NULL, replace INTEGER NOT NULL, "
    "PRIMARY KEY (export, seq)); "
    "CREATE INDEX IF NOT EXISTS publications_final ON publications (final)";
// The wear each publication booked, per tool and copy: what is taken back when the publication
// can no longer be finished.
constexpr const char* kCreatePublicationWearSql =
    "CREATE TABLE IF NOT EXISTS publication_wear (export TEXT NOT NULL, tool TEXT NOT NULL, "
    "copy INTEGER NOT NULL, wear REAL NOT NULL, PRIMARY KEY (export, tool, copy))";

// Column i of the result is entry i of kToolFields; ReadToolRows relies on that order.
std::string SelectToolSql() {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < kToolFieldCount; ++i)
    sql += (i ? ", " : "") + std::string(kToolFields[i].name);
  return sql + " FROM tools WHERE name = ?1";
}

// The name is ?1 and field i is ?(i + 2), so the first field binds to ?2; WriteToolRows counts the
// same way. An existing row is updated in place, with excluded standing for the values just
// offered.
std::string UpsertToolSql() {
  std::string columns = "name", values = "?1", updates;
  for (std::size_t i = 0; i < kToolFieldCount; ++i) {
    columns += std::string(", ") + kToolFields[i].name;
    values += ", ?" + std::to_string(i + 2);
    updates +=
        (i ? ", " : "") + std::string(kToolFields[i].name) + " = excluded." + kToolFields[i].name;
  }
  return "INSERT INTO tools (" + columns + ") VALUES (" + values +
         ") ON CONFLICT(name) DO UPDATE SET " + updates;
}

// Prepares on the first call and only resets on later ones, where sql is ignored; a Statement must
// therefore always be used with the same text. Bindings are cleared so that no value of the
// previous use remains.
int Prepare(sqlite3* db, const std::string& sql, Statement& s) {
  if (s.stmt != nullptr) {
    sqlite3_reset(s.stmt);
    sqlite3_clear_bindings(s.stmt);
    return SQLITE_OK;
  }
  return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s.stmt, nullptr);
}

// Reads the connection's last error, so it has to run before Rollback or another call replaces it.
std::string ErrorText(const ToolDatabase& tdb, const std::string& what) {
  // Extended codes carry the primary code in the low byte: 517, a busy snapshot, gives 5, which is
  // SQLITE_BUSY.
  int code = sqlite3_errcode(tdb.db) & 0xff;
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
    char waited[32];
    std::snprintf(waited, sizeof waited, "%g", tdb.timeoutMs / 1000.0);
    return "tool database " + tdb.path + " stayed locked for more than " + waited +
           " s (another program is writing it); " + what + " failed";
  }
  // A failure to open can have other causes than write protection, so it is reported as read-only
  // just when the file itself refuses writing; otherwise the general text at the end is used.
  if (code == SQLITE_READONLY || (code == SQLITE_CANTOPEN && ::access(tdb.path.c_str(), W_OK) != 0)) {
    return "tool database " + tdb.path + " is read-only (" + sqlite3_errmsg(tdb.db) +
           "), and an export books its tool wear there; " + what + " failed";
  }
  if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
    return "tool database " + tdb.path + " is damaged or not a database (" +
           sqlite3_errmsg(tdb.db) + "); " + what + " failed";
  }
  return "tool database " + tdb.path + ": " + what + " failed: " + sqlite3_errmsg(tdb.db);
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

void Rollback(sqlite3* db) {
  // Autocommit is on when no transaction is open: BEGIN may have failed, or SQLite may have rolled
  // back by itself after an error. A ROLLBACK would then be an error of its own.
  if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
}

// The text is fetched before its length, because fetching may convert the value and change the
// byte count. The view points into the statement's memory and ends with its next step, reset or
// finalize.
std::string_view ColumnText(sqlite3_stmt* s, int column) {
  const unsigned char* text = sqlite3_column_text(s, column);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text),
          static_cast<std::size_t>(sqlite3_column_bytes(s, column))};
}

void BindName(sqlite3_stmt* s, int index, const std::string& name) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since the string may be gone before the
  // statement is stepped.
  sqlite3_bind_text(s, index, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}

// A copy's life or used length as stored: a finite number, else `invalid` says what it is.
double CopyLength(sqlite3_stmt* s, int column, const std::string& name, int copy,
                  const char* what, std::string* invalid) {
  const int type = sqlite3_column_type(s, column);
  const double value = sqlite3_column_double(s, column);
  if ((type == SQLITE_FLOAT || type == SQLITE_INTEGER) && std::isfinite(value)) return value;
  if (invalid != nullptr && invalid->empty()) {
    const std::string stored = type == SQLITE_NULL   ? "NULL"
                               : type == SQLITE_FLOAT ? std::to_string(value)
                                                      : "'" + std::string(ColumnText(s, column)) + "'";
    *invalid = "tool " + name + " copy " + std::to_string(copy + 1) + ": its " + what +
               " is not a finite number (" + stored + ")";
  }
  return 0;
}

// Reads one tool's rows; *found says whether the tool exists. A copy whose life or used length
// is not a finite number fails the read with SQLITE_MISMATCH and `invalid` saying which, when
// `invalid` is given.
int ReadToolRows(sqlite3* db, ToolStatements* statements, const std::string& name, TOutil* t,
                 bool* found, std::string* invalid = nullptr) {
  ToolStatements& st = *statements;
  *t = EmptyTool();
  int rc = Prepare(db, SelectToolSql(), st.selectTool);
  if (rc != SQLITE_OK) return rc;
  BindName(st.selectTool.stmt, 1, name);
  rc = sqlite3_step(st.selectTool.stmt);
  *found = rc == SQLITE_ROW;
  if (rc == SQLITE_DONE) return SQLITE_OK;
  if (rc != SQLITE_ROW) return rc;
  for (std::size_t i = 0; i < kToolFieldCount; ++i) {
    const ToolField& f = kToolFields[i];
    int col = static_cast<int>(i);
    if (f.type == ToolFieldType::Integer)
      SetToolInteger(*t, f, sqlite3_column_int(st.selectTool.stmt, col));
    if (f.type == ToolFieldType::Real)
      SetToolReal(*t, f, sqlite3_column_double(st.selectTool.stmt, col));
    if (f.type == ToolFieldType::Text64) SetToolText(*t, f, ColumnText(st.selectTool.stmt, col));
  }
  sqlite3_reset(st.selectTool.stmt);

  rc = Prepare(db, "SELECT copy, t, d, life, used FROM tool_copies WHERE tool = ?1 ORDER BY copy",
               st.selectCopies);
  if (rc != SQLITE_OK) return rc;
  BindName(st.selectCopies.stmt, 1, name);
  while ((rc = sqlite3_step(st.selectCopies.stmt)) == SQLITE_ROW) {
    int i = sqlite3_column_int(st.selectCopies.stmt, 0);
    if (i < 0 || i >= kToolCopies) continue;
    t->copyT[i] = sqlite3_column_int(st.selectCopies.stmt, 1);
    t->copyD[i] = sqlite3_column_int(st.selectCopies.stmt, 2);
    t->copyLife[i] = CopyLength(st.selectCopies.stmt, 3, name, i, "life", invalid);
    t->copyUsed[i] = CopyLength(st.selectCopies.stmt, 4, name, i, "used length", invalid);
  }
  sqlite3_reset(st.selectCopies.stmt);
  if (rc != SQLITE_DONE) return rc;
  if (invalid != nullptr && !invalid->empty()) return SQLITE_MISMATCH;

  rc = Prepare(db, "SELECT depth, radius FROM tool_steps WHERE tool = ?1 ORDER BY step",
               st.selectSteps);
  if (rc != SQLITE_OK) return rc;
  BindName(st.selectSteps.stmt, 1, name);
  t->toolStepCount = 0;
  while ((rc = sqlite3_step(st.selectSteps.stmt)) == SQLITE_ROW && t->toolStepCount < kToolSteps) {
    t->toolSteps[t->toolStepCount].z = sqlite3_column_double(st.selectSteps.stmt, 0);
    t->toolSteps[t->toolStepCount].r = sqlite3_column_double(st.selectSteps.stmt, 1);
    ++t->toolStepCount;
  }
  sqlite3_reset(st.selectSteps.stmt);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// Runs a statement that returns no rows and resets it for its next use. The result of the reset is
// dropped because the code of the step is already held; a returned row would count as a failure.
int StepDone(sqlite3_stmt* s) {
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Writes one tool's rows, replacing what was stored under its name.
int WriteToolRows(sqlite3* db, ToolStatements* statements, const std::string& name,
                  const TOutil& t) {
  ToolStatements& st = *statements;
  int rc = Prepare(db, UpsertToolSql(), st.upsertTool);
  if (rc != SQLITE_OK) return rc;
  sqlite3_stmt* s = st.upsertTool.stmt;
  BindName(s, 1, name);
  for (std::size_t i = 0; i < kToolFieldCount; ++i) {
    const ToolField& f = kToolFields[i];
    int at = static_cast<int>(i) + 2;
    if (f.type == ToolFieldType::Integer) sqlite3_bind_int64(s, at, ToolInteger(t, f));
    if (f.type == ToolFieldType::Real) sqlite3_bind_double(s, at, ToolReal(t, f));
    if (f.type == ToolFieldType::Text64) BindName(s, at, ToolText(t, f));
  }
  if ((rc = StepDone(s)) != SQLITE_OK) return rc;

  // Copies, like the steps below, are deleted and inserted anew, so no row of an earlier record
  // remains. The tool's own row has to be written before them because they refer to it.
  if ((rc = Prepare(db, "DELETE FROM tool_copies WHERE tool = ?1", st.deleteCopies)) != SQLITE_OK)
    return rc;
  BindName(st.deleteCopies.stmt, 1, name);
  if ((rc = StepDone(st.deleteCopies.stmt)) != SQLITE_OK) return rc;
  for (int i = 0; i < kToolCopies; ++i) {
    rc = Prepare(
        db,
        "INSERT INTO tool_copies (tool, copy, t, d, life, used) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        st.insertCopy);
    if (rc != SQLITE_OK) return rc;
    s = st.insertCopy.stmt;
    BindName(s, 1, name);
    sqlite3_bind_int(s, 2, i);
    sqlite3_bind_int(s, 3, t.copyT[i]);
    sqlite3_bind_int(s, 4, t.copyD[i]);
    sqlite3_bind_double(s, 5, t.copyLife[i]);
    sqlite3_bind_double(s, 6, t.copyUsed[i]);
    if ((rc = StepDone(s)) != SQLITE_OK) return rc;
  }

  if ((rc = Prepare(db, "DELETE FROM tool_steps WHERE tool = ?1", st.deleteSteps)) != SQLITE_OK)
    return rc;
  BindName(st.deleteSteps.stmt, 1, name);
  if ((rc = StepDone(st.deleteSteps.stmt)) != SQLITE_OK) return rc;
  // Keeps a count outside the array from being used as a loop bound: -1 stores no steps, and a
  // count above kToolSteps stores kToolSteps.
  int steps = std::clamp(t.toolStepCount, 0, kToolSteps);
  for (int i = 0; i < steps; ++i) {
    rc = Prepare(db, "INSERT INTO tool_steps (tool, step, depth, radius) VALUES (?1, ?2, ?3, ?4)",
                 st.insertStep);
    if (rc != SQLITE_OK) return rc;
    s = st.insertStep.stmt;
    BindName(s, 1, name);
    sqlite3_bind_int(s, 2, i);
    sqlite3_bind_double(s, 3, t.toolSteps[i].z);
    sqlite3_bind_double(s, 4, t.toolSteps[i].r);
    if ((rc = StepDone(s)) != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

// Compares bytes and not values, which serves integers, reals and texts alike. A not-a-number
// equals its own copy, while 0.0 and -0.0 differ.
bool SameBytes(const TOutil& a, const TOutil& b, std::size_t offset, std::size_t size) {
  return std::memcmp(reinterpret_cast<const char*>(&a) + offset,
                     reinterpret_cast<const char*>(&b) + offset, size) == 0;
}

bool SameSteps(const TOutil& a, const TOutil& b) {
  if (a.toolStepCount != b.toolStepCount) return false;
  // Just the steps in use are compared; what lies in the array behind the count does not matter.
  int n = std::clamp(a.toolStepCount, 0, kToolSteps);
  return std::memcmp(a.toolSteps, b.toolSteps, sizeof(ToolStep) * static_cast<std::size_t>(n)) == 0;
}

// What to store: the stored record S, with every member the module changed since it read B taken
// from its record R, and the wear it cut since then added to S's.
TOutil MergeToolRecord(const TOutil& stored, const TOutil& read, const TOutil& record,
                       std::vector<double>* booked) {
  // Starting from stored keeps what another program wrote to a field that the module left alone.
  // When both changed the same field, the module's value wins.
  TOutil m = stored;
  for (const ToolField& f : kToolFields) {
    if (!SameBytes(record, read, f.offset, ToolFieldSize(f))) {
      std::memcpy(reinterpret_cast<char*>(&m) + f.offset,
                  reinterpret_cast<const char*>(&record) + f.offset, ToolFieldSize(f));
    }
  }
  for (int i = 0; i < kToolCopies; ++i) {
    if (record.copyT[i] != read.copyT[i]) m.copyT[i] = record.copyT[i];
    if (record.copyD[i] != read.copyD[i]) m.copyD[i] = record.copyD[i];
    if (!SameBytes(record, read, offsetof(TOutil, copyLife) + 8 * i, 8))
      m.copyLife[i] = record.copyLife[i];
    // Wear is added as a difference so that two exports using the same tool both count: read 5,
    // record 8 and stored 7 give a cut of 3 and 10 to store.
    double cut = record.copyUsed[i] - read.copyUsed[i];
    if (cut != 0) {
      m.copyUsed[i] = stored.copyUsed[i] + cut;
      (*booked)[static_cast<std::size_t>(i)] += cut;
    }
  }
  // The list is replaced as a whole, not step by step, so the count and the steps come from the
  // same record.
  if (!SameSteps(record, read)) {
    m.toolStepCount = record.toolStepCount;
    std::memcpy(m.toolSteps, record.toolSteps, sizeof m.toolSteps);
  }
  return m;
}

// stat follows links, so a dangling link counts as missing, and so does a path that cannot be
// looked up.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The columns a table must have: for the tools, every member of the table of tool fields.
bool HasColumns(sqlite3* db, const char* table, const std::vector<std::string>& columns,
                std::string* missing) {
  std::vector<std::string> have;
  Statement s;
  if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &s.stmt, nullptr) !=
      SQLITE_OK)
    return false;
  sqlite3_bind_text(s.stmt, 1, table, -1, SQLITE_STATIC);
  while (sqlite3_step(s.stmt) == SQLITE_ROW) have.emplace_back(ColumnText(s.stmt, 0));
  for (const std::string& c : columns) {
    if (std::find(have.begin(), have.end(), c) == have.end()) {
      *missing = have.empty() ? std::string("no table ") + table
                              : std::string("table ") + table + " has no column " + c;
      return false;
    }
  }
  return true;
}

// An existing database of our schema version holds our tables with their columns; another
// program's file that happens to carry the version is refused before anything is written.
int OurTables(ToolDatabase& tdb, std::string* error) {
  std::vector<std::string> toolColumns = {"name"};
  for (const ToolField& f : kToolFields) toolColumns.emplace_back(f.name);
  const std::pair<const char*, std::vector<std::string>> tables[] = {
      {"tools", toolColumns},
      {"tool_copies", {"tool", "copy", "t", "d", "life", "used"}},
      {"tool_steps", {"tool", "step", "depth", "radius"}}};
  for (const auto& [table, columns] : tables) {
    std::string missing;
    if (!HasColumns(tdb.db, table, columns, &missing)) {
      *error = tdb.path + " is not a usipost tool database (schema version " +
               std::to_string(kSchemaVersion) + ", but " +
               (missing.empty() ? std::string("its tables cannot be read") : missing) + ")";
      return 0;
    }
  }
  return 1;
}

// Creates the tables of an empty database, or checks those of an existing one.
int CheckSchema(ToolDatabase& tdb, OpenMode mode, std::string* error) {
  Statement s;
  int version = -1, tables = 0;
  int rc = sqlite3_prepare_v2(tdb.db, "PRAGMA user_version", -1, &s.stmt, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    version = sqlite3_column_int(s.stmt, 0);
    rc = SQLITE_OK;
  }
  Statement count;
  if (rc == SQLITE_OK) {
    rc = sqlite3_prepare_v2(tdb.db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1,
                            &count.stmt, nullptr);
  }
  if (rc == SQLITE_OK && (rc = sqlite3_step(count.stmt)) == SQLITE_ROW) {
    tables = sqlite3_column_int(count.stmt, 0);
    rc = SQLITE_OK;
  }
  if (rc != SQLITE_OK) {
    *error = ErrorText(tdb, "opening it");
    return 0;
  }
  if (version == kSchemaVersion) return OurTables(tdb, error);
  if (version != 0 || tables != 0 || mode != OpenMode::Create) {
    *error = tdb.path + " is not a usipost tool database (schema version " +
             std::to_string(version) + ", " + std::to_string(tables) + " tables)";
    return 0;
  }
  std::string tools = CreateToolsTableSql();
  if (Exec(tdb.db, "BEGIN IMMEDIATE") != SQLITE_OK || Exec(tdb.db, tools.c_str()) != SQLITE_OK ||
      Exec(tdb.db, kCreateCopiesSql) != SQLITE_OK || Exec(tdb.db, kCreateStepsSql) != SQLITE_OK ||
      Exec(tdb.db, "PRAGMA user_version = 1") != SQLITE_OK || Exec(tdb.db, "COMMIT") != SQLITE_OK) {
    *error = ErrorText(tdb, "creating its tables");
    Rollback(tdb.db);
    return 0;
  }
  return 1;
}

constexpr int kLockPollMs = 5;

// SQLite's busy handler: waits for another writer up to the timeout, in short steps so that a
// stop signal ends the wait.
int WaitWhileLocked(void* context, int attempts) {
  const ToolDatabase& tdb = *static_cast<const ToolDatabase*>(context);
  if (tdb.stopWaiting != nullptr && tdb.stopWaiting() != 0) return 0;
  // With a timeout of 12 ms, attempts 0, 1 and 2 sleep and attempt 3 gives up, because 3 * 5 is
  // 15. The steps are counted, not measured, so longer sleeps lengthen the real wait.
  if (static_cast<long long>(attempts) * kLockPollMs >= tdb.timeoutMs) return 0;
  sqlite3_sleep(kLockPollMs);
  return 1;
}

// Asks for WAL, so that readers never wait for a writer, and keeps the mode SQLite reports in
// effect: a database that cannot be written stays in its own mode.
void UseWriteAheadLog(ToolDatabase& tdb) {
  Statement s;
  // A failure is not reported: the database goes on in the mode it has, and journalMode keeps its
  // earlier value.
  if (sqlite3_prepare_v2(tdb.db, "PRAGMA journal_mode = WAL", -1, &s.stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(s.stmt) == SQLITE_ROW) {
    tdb.journalMode = std::string(ColumnText(s.stmt, 0));
  }
}

int StoreGet(void* context, const char* name, TOutil* record) {
  ToolDatabase& tdb = *static_cast<ToolDatabase*>(context);
  if (auto saved = tdb.saved.find(name); saved != tdb.saved.end()) {
    *record = saved->second;
    return 1;
  }
  // A tool read once serves the export's other toolpaths: the booking merges the wear into
  // what is stored then, against this very reading.
  if (auto read = tdb.readAt.find(name); read != tdb.readAt.end()) {
    *record = read->second;
    return 1;
  }
  std::string error;
  int found = GetTool(tdb, name, record, &error);
  if (found < 0) {
    ++tdb.failures;
    PrintError(error);
  }
  return found > 0 ? 1 : 0;
}

// Only notes the record in memory, so the answer is 1 each time; database errors appear when
// BookSavedTools writes.
int StoreSave(void* context, const char* name, const TOutil* record) {
  SaveTool(*static_cast<ToolDatabase*>(context), name, *record);
  return 1;
}

double StoreRadius(void*, const TOutil* record, double depth) {
  return ToolRadiusAtDepth(*record, depth);
}

}  // namespace

int OpenToolDatabase(ToolDatabase& tdb, const std::string& path, OpenMode mode, int timeoutMs,
                     std::string* error) {
  // Ends an earlier connection, so the same object can be opened again. Path and timeout are set
  // right after it because ErrorText and the busy handler read them.
  CloseToolDatabase(tdb);
  tdb.path = path;
  tdb.timeoutMs = timeoutMs;
  if (mode == OpenMode::MustExist && !FileExists(path)) {
    *error = "tool database " + path +
             " does not exist; create it with: usipost tools import TOOLS.json --db " + path;
    return 0;
  }
  int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::Create ? SQLITE_OPEN_CREATE : 0);
  // SQLite usually hands out a connection even when opening fails. It carries the error message
  // and still has to be closed.
  if (sqlite3_open_v2(path.c_str(), &tdb.db, flags, nullptr) != SQLITE_OK) {
    *error = std::string(mode == OpenMode::Create ? "cannot create or open" : "cannot open") +
             " tool database " + path + ": " +
             (tdb.db ? sqlite3_errmsg(tdb.db) : "out of memory");
    CloseToolDatabase(tdb);
    return 0;
  }
  tdb.statements = new ToolStatements;
  sqlite3_extended_result_codes(tdb.db, 1);
  // The handler receives the address of tdb, so the object must not move while the database is
  // open.
  sqlite3_busy_handler(tdb.db, WaitWhileLocked, &tdb);
  // Foreign keys are switched on per connection and are normally off; without this ON DELETE
  // CASCADE would do nothing.
  Exec(tdb.db, "PRAGMA foreign_keys = ON");
  if (!CheckSchema(tdb, mode, error)) {
    CloseToolDatabase(tdb);
    return 0;
  }
  // WAL is recorded in the file itself, so it is asked for only after CheckSchema has accepted the
  // database.
  UseWriteAheadLog(tdb);
  return 1;
}

// Both pointers are set to null, so a second call, such as the one from the destructor, does
// nothing.
void CloseToolDatabase(ToolDatabase& tdb) {
  delete tdb.statements;  // finalized before the connection closes
  tdb.statements = nullptr;
  if (tdb.db != nullptr) sqlite3_close_v2(tdb.db);
  tdb.db = nullptr;
}

ToolDatabase::~ToolDatabase() { CloseToolDatabase(*this); }

int GetTool(ToolDatabase& tdb, const std::string& name, TOutil* record, std::string* error) {
  bool found = false;
  std::string invalid;
  int rc = Exec(tdb.db, "BEGIN");
  if (rc == SQLITE_OK) rc = ReadToolRows(tdb.db, tdb.statements, name, record, &found, &invalid);
  if (rc == SQLITE_OK) rc = Exec(tdb.db, "COMMIT");
  if (rc != SQLITE_OK) {
    *error = !invalid.empty() ? "tool database " + tdb.path + ": " + invalid +
                                    "; set it with: usipost tools set " + name +
                                    " --copy N --used LENGTH --life LENGTH"
                              : ErrorText(tdb, "reading tool " + name);
    Rollback(tdb.db);
    return -1;
  }
  if (!found) return 0;
  tdb.readAt[name] = *record;
  return 1;
}

void SaveTool(ToolDatabase& tdb, const std::string& name, const TOutil& record) {
  // A second save replaces the first while the base in readAt stays, so the record must carry the
  // whole wear since that read and not just the latest part.
  tdb.saved[name] = record;
}

namespace {

// Merges one saved record into what is stored now and writes it; adds its wear to `booked`.
int BookTool(ToolDatabase& tdb, const std::string& name, const TOutil& record,
             std::vector<double>* booked, TOutil* merged) {
  TOutil stored;
  bool found = false;
  // Reads again inside the booking's write transaction, so the stored row cannot change before
  // WriteToolRows replaces it.
  int rc = ReadToolRows(tdb.db, tdb.statements, name, &stored, &found);
  if (rc != SQLITE_OK) return rc;
  auto read = tdb.readAt.find(name);
  // A tool this export never read, or one removed meanwhile, is stored as the module has it.
  *merged = found && read != tdb.readAt.end() ? MergeToolRecord(stored, read->second, record, booked)
                                              : record;
  return WriteToolRows(tdb.db, tdb.statements, name, *merged);
}

// Runs inside the transaction of BookSavedTools. The table is created here on first use, even for
// an empty list, because CheckSchema does not create it; seq is the position in renames.
int InsertRenames(ToolDatabase& tdb, const std::string& exportId,
                  const std::vector<PublicationRename>& renames) {
  int rc = Exec(tdb.db, kCreatePublicationsSql);
  for (std::size_t i = 0; rc == SQLITE_OK && i < renames.size(); ++i) {
    rc = Prepare(tdb.db,
                 "INSERT INTO publications (export, seq, temp, final, replace) "
                 "VALUES (?1, ?2, ?3, ?4, ?5)",
                 tdb.statements->insertRename);
    if (rc != SQLITE_OK) break;
    sqlite3_stmt* s = tdb.statements->insertRename.stmt;
    BindName(s, 1, exportId);
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(i));
    BindName(s, 3, renames[i].from);
    BindName(s, 4, renames[i].to);
    sqlite3_bind_int(s, 5, renames[i].replace ? 1 : 0);
    rc = StepDone(s);
  }
  return rc;
}

bool HasTable(sqlite3* db, const char* table) {
  Statement s;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1,
                         &s.stmt, nullptr) != SQLITE_OK)
    return false;
  sqlite3_bind_text(s.stmt, 1, table, -1, SQLITE_STATIC);
  return sqlite3_step(s.stmt) == SQLITE_ROW;
}

bool HasPublicationsTable(sqlite3* db) { return HasTable(db, "publications"); }

// Runs `sql` with the export id bound as ?1, in `s` (prepared at its first use).
int ExecForExport(sqlite3* db, const char* sql, const std::string& exportId, Statement& s) {
  int rc = Prepare(db, sql, s);
  if (rc != SQLITE_OK) return rc;
  BindName(s.stmt, 1, exportId);
  return StepDone(s.stmt);
}

// Removes the rows of the publications of `exportIds`: their renames and their wear.
int DeleteRenames(ToolDatabase& tdb, const std::vector<std::string>& exportIds) {
  const bool wear = HasTable(tdb.db, "publication_wear");
  Statement renames, wearRows;
  int rc = SQLITE_OK;
  for (std::size_t i = 0; rc == SQLITE_OK && i < exportIds.size(); ++i) {
    rc = ExecForExport(tdb.db, "DELETE FROM publications WHERE export = ?1", exportIds[i], renames);
    if (rc == SQLITE_OK && wear)
      rc = ExecForExport(tdb.db, "DELETE FROM publication_wear WHERE export = ?1", exportIds[i],
                         wearRows);
  }
  return rc;
}

// The first final name of `renames` that is no longer free: claimed by another export's
// publication whose file still waits for it, or (unless replaced) standing on disk. "" when all
// are free; SQLite's code in `rc`.
std::string TakenName(ToolDatabase& tdb, const std::string& exportId,
                      const std::vector<PublicationRename>& renames, int* rc) {
  const bool claims = HasPublicationsTable(tdb.db);
  Statement s;  // prepared once, for every rename
  for (const PublicationRename& r : renames) {
    if (r.from.empty()) continue;
    if (!r.replace && PathExists(r.to)) return r.to + " appeared since this export began";
    if (!claims) continue;
    *rc = Prepare(tdb.db, "SELECT temp FROM publications WHERE final = ?1 AND export <> ?2", s);
    if (*rc != SQLITE_OK) return "";
    BindName(s.stmt, 1, r.to);
    BindName(s.stmt, 2, exportId);
    while ((*rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
      if (PathExists(std::string(ColumnText(s.stmt, 0))))
        return r.to + " is claimed by another export, whose publication is under way";
    }
    if (*rc != SQLITE_DONE) return "";
    *rc = SQLITE_OK;
  }
  return "";
}

// The wear of the booking, for taking it back should the publication never be finished.
int InsertWear(ToolDatabase& tdb, const std::string& exportId,
               const std::map<std::string, std::vector<double>>& booked) {
  int rc = Exec(tdb.db, kCreatePublicationWearSql);
  Statement s;  // prepared once, for every copy
  for (const auto& [name, copies] : booked) {
    for (std::size_t i = 0; rc == SQLITE_OK && i < copies.size(); ++i) {
      if (copies[i] == 0) continue;
      rc = Prepare(tdb.db,
                   "INSERT INTO publication_wear (export, tool, copy, wear) "
                   "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (export, tool, copy) "
                   "DO UPDATE SET wear = wear + excluded.wear",
                   s);
      if (rc != SQLITE_OK) break;
      BindName(s.stmt, 1, exportId);
      BindName(s.stmt, 2, name);
      sqlite3_bind_int(s.stmt, 3, static_cast<int>(i));
      sqlite3_bind_double(s.stmt, 4, copies[i]);
      rc = StepDone(s.stmt);
    }
  }
  return rc;
}

}  // namespace

int BookSavedTools(ToolDatabase& tdb, const std::string& exportId,
                   const std::vector<PublicationRename>& renames,
                   const std::vector<std::string>& finishedExports, std::string* error) {
  std::map<std::string, std::vector<double>> booked;
  std::map<std::string, TOutil> bookedAs;
  int rc = Exec(tdb.db, "BEGIN IMMEDIATE");
  // The names are claimed in the transaction that books the wear: of two exports of the same
  // names, the one that books second finds them claimed and books nothing.
  if (rc == SQLITE_OK) {
    if (std::string taken = TakenName(tdb, exportId, renames, &rc); !taken.empty()) {
      Rollback(tdb.db);
      *error = taken + "; nothing was booked";
      return -1;
    }
  }
  for (auto it = tdb.saved.begin(); rc == SQLITE_OK && it != tdb.saved.end(); ++it) {
    std::vector<double>& wear = booked[it->first];
    wear.assign(kToolCopies, 0.0);
    rc = BookTool(tdb, it->first, it->second, &wear, &bookedAs[it->first]);
  }
  if (rc == SQLITE_OK && !finishedExports.empty() && HasPublicationsTable(tdb.db))
    rc = DeleteRenames(tdb, finishedExports);
  if (rc == SQLITE_OK) rc = InsertRenames(tdb, exportId, renames);
  if (rc == SQLITE_OK) rc = InsertWear(tdb, exportId, booked);
  if (rc == SQLITE_OK) rc = Exec(tdb.db, "COMMIT");
  if (rc != SQLITE_OK) {
    *error = ErrorText(tdb, "booking the tool wear");
    Rollback(tdb.db);
    return 0;
  }
  tdb.booked = std::move(booked);
  tdb.bookedAs = std::move(bookedAs);
  // A later booking of the same records adds only what is cut after this one.
  for (const auto& [name, record] : tdb.saved) tdb.readAt[name] = record;
  tdb.saved.clear();
  return 1;
}

int ReadPublications(ToolDatabase& tdb, std::vector<PendingPublication>* publications,
                     std::string* error) {
  // No table means that no publication was booked yet, which is a success with nothing added.
  if (!HasPublicationsTable(tdb.db)) return 1;
  Statement s;
  int rc = sqlite3_prepare_v2(tdb.db,
                              "SELECT export, temp, final, replace FROM publications "
                              "ORDER BY rowid",
                              -1, &s.stmt, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    std::string id(ColumnText(s.stmt, 0));
    // One export's rows are inserted in one transaction and so follow each other in rowid order:
    // rows of A, A, B give two entries. The list should come in empty, or a last entry with the
    // same id would take the first rows.
    if (publications->empty() || publications->back().exportId != id)
      publications->push_back({id, {}});
    publications->back().renames.push_back({std::string(ColumnText(s.stmt, 1)),
                                            std::string(ColumnText(s.stmt, 2)),
                                            sqlite3_column_int(s.stmt, 3) != 0});
    // The loop continues only on SQLITE_OK, so each row is set back to that; the normal end leaves
    // SQLITE_DONE.
    rc = SQLITE_OK;
  }
  if (rc != SQLITE_DONE) {
    *error = ErrorText(tdb, "reading the publications");
    return 0;
  }
  return 1;
}

int SettlePublication(ToolDatabase& tdb, const std::string& exportId,
                      std::vector<TakenBackWear>* wear, std::string* error) {
  int rc = Exec(tdb.db, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK && HasTable(tdb.db, "publication_wear")) {
    Statement s;
    rc = sqlite3_prepare_v2(tdb.db,
                            "SELECT tool, copy, wear FROM publication_wear WHERE export = ?1 "
                            "ORDER BY tool, copy",
                            -1, &s.stmt, nullptr);
    if (rc == SQLITE_OK) BindName(s.stmt, 1, exportId);
    while (rc == SQLITE_OK && (rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
      wear->push_back({std::string(ColumnText(s.stmt, 0)), sqlite3_column_int(s.stmt, 1),
                       sqlite3_column_double(s.stmt, 2)});
      rc = SQLITE_OK;
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    Statement take;  // prepared once, for every copy
    for (std::size_t i = 0; rc == SQLITE_OK && i < wear->size(); ++i) {
      rc = Prepare(tdb.db, "UPDATE tool_copies SET used = used - ?3 WHERE tool = ?1 AND copy = ?2",
                   take);
      if (rc != SQLITE_OK) break;
      BindName(take.stmt, 1, (*wear)[i].tool);
      sqlite3_bind_int(take.stmt, 2, (*wear)[i].copy);
      sqlite3_bind_double(take.stmt, 3, (*wear)[i].wear);
      rc = StepDone(take.stmt);
    }
  }
  if (rc == SQLITE_OK) rc = DeleteRenames(tdb, {exportId});
  if (rc == SQLITE_OK) rc = Exec(tdb.db, "COMMIT");
  if (rc != SQLITE_OK) {
    *error = ErrorText(tdb, "taking back the wear of an unfinished publication");
    Rollback(tdb.db);
    wear->clear();
    return 0;
  }
  return 1;
}

int CheckWritable(ToolDatabase& tdb, std::string* error) {
  // SQLite can open a write-protected file for reading although writing was asked for, so a
  // successful open does not show that the export can book.
  if (sqlite3_db_readonly(tdb.db, "main") == 1) {
    *error = "tool database " + tdb.path +
             " is read-only, and an export books its tool wear there; make it writable";
    return 0;
  }
  // Taking the write lock also needs the journal beside the file.
  int rc = Exec(tdb.db, "BEGIN IMMEDIATE");
  // Nothing was written; the rollback just gives the lock back.
  if (rc == SQLITE_OK) rc = Exec(tdb.db, "ROLLBACK");
  if (rc != SQLITE_OK) {
    *error = ErrorText(tdb, "writing it");
    Rollback(tdb.db);
    return 0;
  }
  return 1;
}

// Returns 1 when stored, 0 for an unknown tool and -1 on failure. A value set while an export runs
// survives its booking: used set to 0 while the export goes from 5 to 8 ends at 3.
int SetToolCopy(ToolDatabase& tdb, const std::string& name, int copy, double used, double life,
                std::string* error) {
  TOutil t;
  bool found = false;
  int rc = Exec(tdb.db, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK) rc = ReadToolRows(tdb.db, tdb.statements, name, &t, &found);
  if (rc == SQLITE_OK && found) {
    // A not-a-number means that the value stays as stored. The copy number indexes the arrays
    // directly, so the caller must keep it from 0 to kToolCopies - 1.
    if (!std::isnan(used)) t.copyUsed[copy] = used;
    if (!std::isnan(life)) t.copyLife[copy] = life;
    rc = WriteToolRows(tdb.db, tdb.statements, name, t);
  }
  // For an unknown tool there is nothing to commit, and ROLLBACK releases the write lock.
  if (rc == SQLITE_OK) rc = Exec(tdb.db, found ? "COMMIT" : "ROLLBACK");
  if (rc != SQLITE_OK) {
    *error = ErrorText(tdb, "storing tool " + name);
    Rollback(tdb.db);
    return -1;
  }
  return found ? 1 : 0;
}

namespace {

// The wear that replacing the stored tool by `incoming` would lose: each copy whose used length
// in the database is above the one coming in.
int AddLostWear(ToolDatabase& tdb, const std::string& name, const TOutil& incoming,
                std::vector<LostWear>* lost) {
  TOutil stored;
  bool found = false;
  const int rc = ReadToolRows(tdb.db, tdb.statements, name, &stored, &found);
  for (int i = 0; rc == SQLITE_OK && found && i < kToolCopies; ++i) {
    if (stored.copyUsed[i] > incoming.copyUsed[i])
      lost->push_back({name, i, stored.copyUsed[i], incoming.copyUsed[i]});
  }
  return rc;
}

}  // namespace

int PutTools(ToolDatabase& tdb, const std::vector<std::pair<std::string, TOutil>>& tools,
             std::string* error, std::vector<LostWear>* lost) {
  int rc = Exec(tdb.db, "BEGIN IMMEDIATE");
  // Checked in the transaction that replaces the tools, so that no booking slips in between.
  for (std::size_t i = 0; lost != nullptr && rc == SQLITE_OK && i < tools.size(); ++i)
    rc = AddLostWear(tdb, tools[i].first, tools[i].second, lost);
  if (rc == SQLITE_OK && lost != nullptr && !lost->empty()) {
    Rollback(tdb.db);
    return -1;
  }
  for (std::size_t i = 0; rc == SQLITE_OK && i < tools.size(); ++i) {
    rc = WriteToolRows(tdb.db, tdb.statements, tools[i].first, tools[i].second);
  }
  if (rc == SQLITE_OK) rc = Exec(tdb.db, "COMMIT");
  if (rc != SQLITE_OK) {
    *error = ErrorText(tdb, "storing the tools");
    Rollback(tdb.db);
    return 0;
  }
  return 1;
}

// Names are added behind those already in the vector, and names read before a failure stay there.
int ListToolNames(ToolDatabase& tdb, std::vector<std::string>* names, std::string* error) {
  ToolStatements& st = *tdb.statements;
  int rc = Prepare(tdb.db, "SELECT name FROM tools ORDER BY name", st.listNames);
  while (rc == SQLITE_OK && (rc = sqlite3_step(st.listNames.stmt)) == SQLITE_ROW) {
    names->emplace_back(ColumnText(st.listNames.stmt, 0));
    rc = SQLITE_OK;
  }
  if (st.listNames.stmt != nullptr) sqlite3_reset(st.listNames.stmt);
  if (rc != SQLITE_DONE) {
    *error = ErrorText(tdb, "listing the tools");
    return 0;
  }
  return 1;
}

reference_host::ToolStore MakeToolStore(ToolDatabase& tdb) {
  return reference_host::ToolStore{&tdb, StoreGet, StoreSave, StoreRadius};
}

// Each tool is read in its own transaction, and GetTool also resets its base in readAt. After a
// failure the tools read so far stay in the vector.
int ReadAllTools(ToolDatabase& tdb, std::vector<std::pair<std::string, TOutil>>* tools,
                 std::string* error) {
  std::vector<std::string> names;
  if (!ListToolNames(tdb, &names, error)) return 0;
  for (const std::string& name : names) {
    TOutil t;
    if (GetTool(tdb, name, &t, error) < 0) return 0;
    tools->emplace_back(name, t);
  }
  return 1;
}

}  // namespace usipost::cli
