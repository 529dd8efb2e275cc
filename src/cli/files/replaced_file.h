// The one writer of the command's files: every file is written whole or not at all, under a
// hidden name beside its final place, created exclusively and never through a link, and renamed
// only when complete, never over an existing file unless asked (--force), never over a folder,
// device or FIFO at all; or standard output, for the path "-".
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

// Creates `path` for writing, exclusively and not through a symbolic link, with the mode the
// umask leaves of 0666: the descriptor, or -1 with errno set. Either creator registers the file
// with the signal handler until it is published (PublishFile) or removed (RemoveHiddenFile).
int CreateExclusiveFile(const std::string& path);

// Removes a hidden file of this process (unpublished) and its entry in the signal handler's table.
void RemoveHiddenFile(const std::string& path);

// Creates a hidden file beside `path`, named for it and unique to this process:
// ".NAME.XXXXXX" (`hidden` gets its path). The descriptor, or -1 with errno set.
int CreateHiddenFileBeside(const std::string& path, std::string* hidden);

// "" when a file may be published under `path` (nothing there, a regular file, or a link,
// itself replaced), else why not: a folder, a device, a FIFO or a socket is never replaced.
std::string UnwritableFinalName(const std::string& path);

// "" when a file may be published under `path` now: nothing there or, with `replace`, a file or
// a link; else the refusal (UnwritableFinalName's, or ExistsText).
std::string FinalNameRefusal(const std::string& path, bool replace);

// Gives the finished hidden file `from` its final name `to`: over an existing file only with
// `replace`, never over a folder, device or FIFO. False with `error` naming `to`; `from` stays.
bool PublishFile(const std::string& from, const std::string& to, bool replace,
                 std::string* error);

// True when anything stands under `path`, a dangling symbolic link included (lstat).
bool PathExists(const std::string& path);

// "X already exists; use --force to replace it": the one text for a file kept from replacing.
std::string ExistsText(const std::string& path);

}  // namespace usipost::cli
