// A file the command writes whole or not at all: written under a hidden temporary name beside
// its final place and renamed only when complete, never over an existing file unless asked;
// or standard output, for the path "-".
#pragma once

#include <cstdio>
#include <string>

namespace usipost::cli {

struct ReplacedFile {
  std::string finalPath;       // the name it gets when whole; "-" for standard output
  std::string tempPath;        // the hidden file while it is written ("" for standard output)
  std::FILE* file = nullptr;   // where to write
  bool force = false;          // replace a file already under the final name
};

// Opens `path` ("-": standard output) for writing. 0 with `error` when the temporary file cannot
// be made, or when the final name is taken and `force` is not set.
int OpenReplacedFile(ReplacedFile& out, const std::string& path, bool force, std::string* error);

// Closes the file and gives it its final name (standard output is flushed); on any failure the
// temporary file is removed. 0 with `error` naming the file and the reason.
int CommitReplacedFile(ReplacedFile& out, std::string* error);

// Closes and removes the temporary file.
void AbandonReplacedFile(ReplacedFile& out);

// Renames without replacing an existing file (where the file system cannot, by a hard link).
bool RenameNoReplace(const std::string& from, const std::string& to);

// True when anything stands under `path`, a dangling symbolic link included (lstat).
bool PathExists(const std::string& path);

// "X already exists; use --force to replace it": the one text for a file kept from replacing.
std::string ExistsText(const std::string& path);

}  // namespace usipost::cli
