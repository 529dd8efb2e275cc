// What tells one export's temporary files from another's: the process id and the process's start
// time, both in the hidden names the files carry while they are written. A later export removes
// the files of exports that are no longer running; those of a running export are never touched.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace usipost::cli {

// "<pid>-<start>": this process's id and its start in clock ticks since boot.
const std::string& ThisExportId();

// The hidden name of a file of this export while it is written: ".usipost-<id>.<name>".
std::string TemporaryName(std::string_view name);

// The export id in a hidden temporary name, or "" when the name is not one.
std::string ExportIdOf(std::string_view fileName);

// True when the export of that id still runs (or when that cannot be told).
bool ExportRunning(std::string_view exportId);

struct LeftoverSweep {
  int files = 0;          // files removed
  long long bytes = 0;    // their size
};

// Removes from `dir` the temporary files of exports no longer running, except those named in
// `keep` (file names), which a publication cut short still has to rename.
LeftoverSweep RemoveLeftovers(const std::string& dir, const std::set<std::string>& keep);

// The mkdtemp pattern of a temporary folder of this export under `parent`:
// "usipost-export-<id>-XXXXXX", so that a later export can tell whose folder it is.
std::string TemporaryFolderPattern(const std::string& parent);

// Removes from `parent` the temporary folders of exports no longer running (only folders of this
// user: `parent` is usually the shared /tmp); their files are counted in the sweep.
LeftoverSweep RemoveLeftoverFolders(const std::string& parent);

}  // namespace usipost::cli
