// What an export checks before the module writes its first byte: the profile's unknown keys,
// the tools of the job with a usable copy each, the names and the folder of the output files.
// Each check prints what is wrong (and how to go on) and answers false.
#pragma once

#include <string>

#include "cli/publishing/output_publisher.h"
#include "cli/tooldb/tool_database.h"
#include "reference_host/memory_host.h"

namespace usipost::cli {

// The keys of the section the module does not read, each with the nearest known key: warnings,
// or errors (false) when `strict`.
bool CheckProfileKeys(const std::string& profile, const std::string& section, bool strict);

// An integer key of the profile section as the module starts from it (`fallback` when absent).
int ProfileInteger(const std::string& profile, const std::string& section, const char* key,
                  int fallback);

// Every tool the job names is in the database, with a copy the module can use: under life
// control (`lifeControl`) one with wear below its life. `tools` null: no database at all.
bool CheckJobTools(ToolDatabase* tools, const std::string& toolsPath, const reference_host::MemJob& job,
                   bool lifeControl);

// The names of the `count` files the export will make (with their listings, and their views
// when `views`) are all distinct, none is a folder, device or FIFO, and none exists unless
// --force replaces it.
bool CheckOutputNames(const OutputOptions& out, const std::string& jobName, long long count,
                      bool views);

// The output folder takes new files.
bool CheckOutputFolder(const std::string& dir);

// The first copy of a tool the module can use, as it picks one; -1 when none.
int UsableCopy(const TOutil& tool, bool lifeControl);

// What to do about a tool without a usable copy: the command that resets its wear.
std::string WornToolAdvice(const std::string& tool, const std::string& toolsPath);

// The files per layer of a job, for PlannedFileCount.
std::vector<int> ToolpathsPerLayer(const reference_host::MemJob& job);

}  // namespace usipost::cli
