// The tool database on SQLite: one row per tool with a column for every member of the tool
// record the module uses, a table of the ten copies and one of the profile steps. An export's
// saves stay with the export until its programs are published; then one transaction adds what
// it cut since it read each record, so exports running at once all see their wear booked, and
// records the renames of that publication so that a publication cut short is finished later.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "module/host/host_api.h"
#include "reference_host/host_backends.h"

struct sqlite3;

namespace usipost::cli {

struct ToolStatements;  // prepared statements, kept with the connection

// An open tool database; closed by CloseToolDatabase or when it goes away.
struct ToolDatabase {
  sqlite3* db = nullptr;
  ToolStatements* statements = nullptr;
  std::string path;
  int timeoutMs = 10000;                 // how long a locked database is waited for
  std::string journalMode;               // as SQLite reports it in effect ("wal")
  std::map<std::string, TOutil> readAt;  // each tool as this export read it from the database
  std::map<std::string, TOutil> saved;   // each tool as the module last saved it, not booked yet
  std::map<std::string, std::vector<double>> booked;  // wear booked per tool and copy
  std::map<std::string, TOutil> bookedAs;  // each booked tool as stored by the booking
  int failures = 0;  // failures met by the store functions, each told
  int (*stopWaiting)() = nullptr;  // non-zero ends the wait for a locked database at once

  ToolDatabase() = default;
  ToolDatabase(const ToolDatabase&) = delete;
  ToolDatabase& operator=(const ToolDatabase&) = delete;
  ~ToolDatabase();
};

enum class OpenMode {
  MustExist,  // exports and listings: a missing database is an error
  Create,     // import: created with its tables when missing
};

// Opens and checks the database; 0 with `error` when it is missing, not a tool database,
// damaged or locked too long.
int OpenToolDatabase(ToolDatabase& tdb, const std::string& path, OpenMode mode, int timeoutMs,
                     std::string* error);
void CloseToolDatabase(ToolDatabase& tdb);

// 1 found, 0 unknown, -1 failed with `error`. The record read is remembered for SaveTool.
int GetTool(ToolDatabase& tdb, const std::string& name, TOutil* record, std::string* error);

// Keeps the module's record for the booking; a later read of the tool in this export answers it.
void SaveTool(ToolDatabase& tdb, const std::string& name, const TOutil& record);

// One rename of a publication: the temporary file and its final name.
struct PublicationRename {
  std::string from;      // temporary file, complete and on disk
  std::string to;        // final name
  bool replace = false;  // an existing file of the final name is replaced (--force)
};

// Books the saved records in one transaction: members this export changed since it read a
// record are written, copyUsed grows by what this export cut since then; the renames of the
// publication (which claim its final names) and the wear booked go into the same transaction,
// and the rows of `finishedExports` go away. 1; 0 with `error` (nothing booked); -1 with `error`
// when a final name is claimed by another export's pending publication or (unless replaced)
// stands on disk already (nothing booked).
int BookSavedTools(ToolDatabase& tdb, const std::string& exportId,
                   const std::vector<PublicationRename>& renames,
                   const std::vector<std::string>& finishedExports, std::string* error);

// A publication that was booked but whose renames may not all have happened.
struct PendingPublication {
  std::string exportId;                   // the export that booked it
  std::vector<PublicationRename> renames;  // in order
};

// The wear of one tool copy a settled publication took back.
struct TakenBackWear {
  std::string tool;
  int copy = 0;  // from 0
  double wear = 0;
};

// Settles a publication that can no longer be finished, in one transaction: the wear it booked
// is taken back from its copies (`wear` lists it) and its rows go, so that no later export
// tries it again. 1, or 0 with `error` (nothing changed).
int SettlePublication(ToolDatabase& tdb, const std::string& exportId,
                      std::vector<TakenBackWear>* wear, std::string* error);

// The publications recorded in the database, oldest first; 1, or 0 with `error`.
int ReadPublications(ToolDatabase& tdb, std::vector<PendingPublication>* publications,
                     std::string* error);

// True when the database file (or its folder, for the journal) cannot be written: 0 with a
// message in `error` saying why, else 1.
int CheckWritable(ToolDatabase& tdb, std::string* error);

// Sets copy `copy` of a tool: its used length and its life, each when given (not NaN), in one
// transaction. 1, 0 unknown tool, -1 failed with `error`.
int SetToolCopy(ToolDatabase& tdb, const std::string& name, int copy, double used, double life,
                std::string* error);

// Wear that replacing a tool would lose: a copy's used length in the database above the one
// coming in (booked by exports since the tool file was made, say).
struct LostWear {
  std::string tool;
  int copy = 0;         // from 0
  double stored = 0;    // the used length in the database
  double incoming = 0;  // the one that would replace it
};

// Replaces (or adds) whole tools in one transaction, as an import does. 1, or 0 with `error`.
// With `lost` given, nothing is replaced when that would lose booked wear: -1 with `lost`
// listing it.
int PutTools(ToolDatabase& tdb, const std::vector<std::pair<std::string, TOutil>>& tools,
             std::string* error, std::vector<LostWear>* lost = nullptr);

// Every tool name in order; 1, or 0 with `error`.
int ListToolNames(ToolDatabase& tdb, std::vector<std::string>* names, std::string* error);

// Every tool with its record, in name order; 1, or 0 with `error`.
int ReadAllTools(ToolDatabase& tdb, std::vector<std::pair<std::string, TOutil>>* tools,
                 std::string* error);

// The store that serves the reference host's tool functions from the database and the saved
// records; failures are told as messages and counted in `failures`.
reference_host::ToolStore MakeToolStore(ToolDatabase& tdb);

}  // namespace usipost::cli
