// The tool database on SQLite: one row per tool with a column for every member of the tool
// record the module uses, a table of the ten copies and one of the profile steps. Saving books
// wear without losing any: each save is one transaction that adds what this export cut since it
// read the record, so exports running at once on the same database all see their wear booked.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/host_api.h"
#include "memhost/host_backends.h"

struct sqlite3;

namespace usipost::cli {

struct ToolStatements;  // prepared statements, kept with the connection

// An open tool database; closed by CloseToolDatabase or when it goes away.
struct ToolDatabase {
  sqlite3* db = nullptr;
  ToolStatements* statements = nullptr;
  std::string path;
  int timeoutMs = 10000;                 // how long a locked database is waited for
  std::map<std::string, TOutil> readAt;  // each tool as this export last read or saved it
  std::map<std::string, std::vector<double>> booked;  // wear booked per tool and copy
  int failures = 0;  // failures met by the store functions, each told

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

// Stores the module's record in one transaction: members this export changed since it read the
// record are written, copyUsed grows by what this export cut since then. 1, or 0 with `error`.
int SaveTool(ToolDatabase& tdb, const std::string& name, const TOutil& record, std::string* error);

// Replaces (or adds) whole tools in one transaction, as an import does. 1, or 0 with `error`.
int PutTools(ToolDatabase& tdb, const std::vector<std::pair<std::string, TOutil>>& tools,
             std::string* error);

// Every tool name in order; 1, or 0 with `error`.
int ListToolNames(ToolDatabase& tdb, std::vector<std::string>* names, std::string* error);

// Every tool with its record, in name order; 1, or 0 with `error`.
int ReadAllTools(ToolDatabase& tdb, std::vector<std::pair<std::string, TOutil>>* tools,
                 std::string* error);

// Takes back, in one transaction, the wear this export booked (when its output is not used).
int TakeBackWear(ToolDatabase& tdb, std::string* error);

// True when this export booked some wear.
bool BookedWear(const ToolDatabase& tdb);

// The store that serves the reference host's tool functions from the database; failures are
// told as messages and counted in `failures`.
memhost::ToolStore MakeToolStore(ToolDatabase& tdb);

}  // namespace usipost::cli
