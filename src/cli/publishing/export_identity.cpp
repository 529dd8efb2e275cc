// Export ids from /proc: a process id alone may be reused after a reboot or a wrap-around, the
// pair with the start time may not. Leftovers are files whose id names no running process.
#include "cli/publishing/export_identity.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace usipost::cli {
namespace {

// Builds names that carry the id of the exporting process, and reads the id back from directory
// entries to decide what may be deleted. The name parsers return an empty id for a name of another
// shape. Both sweeps pass over empty ids, this process's own id and ids still running, and only
// then look at the file type and delete. Where it cannot be told whether an export runs, its files
// stay.
constexpr std::string_view kTemporaryPrefix = ".usipost-";
constexpr std::string_view kFolderPrefix = "usipost-export-";

// Field 22 of /proc/<pid>/stat (the start time), read after the command name, which may hold
// blanks and parentheses; "" when the process does not exist.
std::string StartTimeOf(const std::string& pid) {
  std::FILE* f = std::fopen(("/proc/" + pid + "/stat").c_str(), "r");
  if (f == nullptr) return "";
  char text[1024];
  std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  // The command name is the only field that may hold a parenthesis, so the last one in the text
  // ends it, even for a name such as "a) b".
  const char* p = std::strrchr(text, ')');
  if (p == nullptr) return "";
  ++p;
  // Each round skips one field, 19 in all, which leaves p before field 22. Text that ends early
  // gives an empty string.
  for (int field = 3; field < 22 && *p != '\0'; ++field) {  // skips fields 3 to 21
    while (*p == ' ') ++p;
    while (*p != ' ' && *p != '\0') ++p;
  }
  while (*p == ' ') ++p;
  const char* end = p;
  while (*end >= '0' && *end <= '9') ++end;
  return std::string(p, end);
}

bool AllDigits(std::string_view text) {
  // An id made without a start time ends in its dash, so this test keeps such names from being
  // taken for leftovers.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

const std::string& ThisExportId() {
  // Built on the first call and then kept, so all names of this process carry the same id.
  static const std::string id = [] {
    std::string pid = std::to_string(::getpid());
    return pid + "-" + StartTimeOf(pid);
  }();
  return id;
}

std::string TemporaryName(std::string_view name) {
  return std::string(kTemporaryPrefix) + ThisExportId() + "." + std::string(name);
}

std::string ExportIdOf(std::string_view fileName) {
  if (fileName.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) return "";
  std::string_view rest = fileName.substr(kTemporaryPrefix.size());
  std::size_t dash = rest.find('-');
  std::size_t dot = rest.find('.');
  // The first dot ends the id, since the file's own name may hold more:
  // ".usipost-4321-98765.part.nc" has its dash at 4 and its dot at 10 after the prefix, which
  // gives "4321-98765".
  if (dash == std::string_view::npos || dot == std::string_view::npos || dash > dot) return "";
  if (!AllDigits(rest.substr(0, dash)) || !AllDigits(rest.substr(dash + 1, dot - dash - 1)))
    return "";
  return std::string(rest.substr(0, dot));
}

bool ExportRunning(std::string_view exportId) {
  std::size_t dash = exportId.find('-');
  if (dash == std::string_view::npos) return true;
  struct stat st;
  if (::stat("/proc/self/stat", &st) != 0) return true;  // no /proc: never guess
  // A process that is gone yields "", and a reused process id yields another start time; neither
  // equals the one in the id.
  return StartTimeOf(std::string(exportId.substr(0, dash))) == exportId.substr(dash + 1);
}

std::string TemporaryFolderPattern(const std::string& parent) {
  // mkdtemp replaces the six X characters and requires them at the very end.
  return parent + "/" + std::string(kFolderPrefix) + ThisExportId() + "-XXXXXX";
}

// The export id of a temporary folder's name, or "" when the name is not one.
std::string FolderExportIdOf(std::string_view folderName) {
  if (folderName.substr(0, kFolderPrefix.size()) != kFolderPrefix) return "";
  std::string_view rest = folderName.substr(kFolderPrefix.size());  // <pid>-<start>-XXXXXX
  const std::size_t first = rest.find('-');
  const std::size_t last = rest.rfind('-');
  // Two different dashes are needed: "4321-98765-AbC123" has them at 4 and 10, and the id is what
  // stands before the second.
  if (first == std::string_view::npos || last == first) return "";
  if (!AllDigits(rest.substr(0, first)) || !AllDigits(rest.substr(first + 1, last - first - 1)))
    return "";
  return std::string(rest.substr(0, last));
}

LeftoverSweep RemoveLeftoverFolders(const std::string& parent) {
  LeftoverSweep sweep;
  DIR* d = ::opendir(parent.c_str());
  if (d == nullptr) return sweep;
  while (const dirent* entry = ::readdir(d)) {
    const std::string id = FolderExportIdOf(entry->d_name);
    if (id.empty() || id == ThisExportId() || ExportRunning(id)) continue;
    const std::string path = parent + "/" + entry->d_name;
    struct stat st;
    // lstat does not follow a symbolic link, so a link with a matching name is passed over instead
    // of leading the removal elsewhere.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    std::error_code ignored;
    // Counted before the removal, while the sizes can still be read; only regular files directly
    // in the folder count.
    for (const auto& file : std::filesystem::directory_iterator(path, ignored)) {
      struct stat fs;
      if (::lstat(file.path().c_str(), &fs) != 0 || !S_ISREG(fs.st_mode)) continue;
      ++sweep.files;
      sweep.bytes += fs.st_size;
    }
    std::filesystem::remove_all(path, ignored);
  }
  ::closedir(d);
  return sweep;
}

LeftoverSweep RemoveLeftovers(const std::string& dir, const std::set<std::string>& keep) {
  LeftoverSweep sweep;
  // Remembers the answer for each id, so /proc is read once per export and not once per file.
  std::map<std::string, bool> running;  // many files, few exports
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return sweep;
  while (const dirent* entry = ::readdir(d)) {
    std::string id = ExportIdOf(entry->d_name);
    if (id.empty() || id == ThisExportId() || keep.count(entry->d_name)) continue;
    auto known = running.find(id);
    if (known == running.end()) known = running.emplace(id, ExportRunning(id)).first;
    if (known->second) continue;
    std::string path = dir + "/" + entry->d_name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The size comes from the lstat above, as the name is gone after this call. A file that cannot
    // be removed is not counted.
    if (::unlink(path.c_str()) == 0) {
      ++sweep.files;
      sweep.bytes += st.st_size;
    }
  }
  ::closedir(d);
  return sweep;
}

}  // namespace usipost::cli
