// Whole files or none: a hidden file beside the final name, created exclusively without
// following links, fsync'd and renamed without replacing (unless forced).
#include "cli/files/replaced_file.h"

#include "cli/files/interruption.h"
#include "cli/reporting/standard_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace usipost::cli {
namespace {

// Writes a file under a hidden name in the target's folder and gives it the final name only when
// it is complete. OpenReplacedFile creates the hidden file and registers it with the signal
// handler; then either CommitReplacedFile flushes, syncs and publishes it, or AbandonReplacedFile
// removes it. The path "-" passes through the same calls but uses stdout, with no hidden file and
// no rename. Most failures are reported from errno, so it must be read before another call changes
// it.
std::string Reason(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

// The mode a new file gets from fopen: read and write for all the umask leaves (mkstemp gives 0600).
mode_t NewFileMode() {
  // The umask can be read only by setting it, so it is set to 0 and put back at once. With a umask
  // of 022 the result is 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool PathExists(const std::string& path) {
  // lstat looks at the name itself, so a link whose target is missing still counts as existing.
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string ExistsText(const std::string& path) {
  return path + " already exists; use --force to replace it";
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two errors mean that the kernel or the file system lacks the flag. link then gives the
  // same promise, since it fails with EEXIST when the name is taken. Any other error goes back to
  // the caller in errno.
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

int CreateExclusiveFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  // Registered only after O_EXCL has shown that this call made the file, so the handler cannot
  // remove one that was there before.
  if (fd >= 0) RegisterHiddenFile(path);
  return fd;
}

void RemoveHiddenFile(const std::string& path) {
  ::unlink(path.c_str());
  // Forgotten only after the unlink: a signal between the two merely unlinks a missing name, while
  // the other order could leave the file behind.
  ForgetHiddenFile(path);
}

// The hidden file shares the folder of the final name, because a rename works only within one file
// system. For out/a.svg the pattern is out/.a.svg.XXXXXX, and mkostemp fills in the last six
// characters.
int CreateHiddenFileBeside(const std::string& path, std::string* hidden) {
  const std::filesystem::path final(path);
  std::string pattern =
      (final.parent_path() / ("." + final.filename().string() + ".XXXXXX")).string();
  // mkostemp creates with O_EXCL, which never follows a link at the name.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  ::fchmod(fd, NewFileMode());
  *hidden = pattern;
  RegisterHiddenFile(pattern);
  return fd;
}

std::string UnwritableFinalName(const std::string& path) {
  struct stat st;
  // A link is let through because rename replaces the link itself and not its target.
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return "";
  const char* kind = S_ISDIR(st.st_mode)                          ? "a folder"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISFIFO(st.st_mode)                       ? "a FIFO"
                                                                  : "not a regular file";
  return "cannot write " + path + ": it is " + kind + ", which is never replaced";
}

std::string FinalNameRefusal(const std::string& path, bool replace) {
  std::string refusal = UnwritableFinalName(path);
  // --force lifts only this second refusal; a folder, device or FIFO stays refused.
  if (refusal.empty() && !replace && PathExists(path)) refusal = ExistsText(path);
  return refusal;
}

bool PublishFile(const std::string& from, const std::string& to, bool replace,
                 std::string* error) {
  // Checked again although the open did so too, since the name may have changed while the file was
  // being written.
  if (std::string refusal = UnwritableFinalName(to); !refusal.empty()) {
    *error = refusal;
    return false;
  }
  if (replace ? std::rename(from.c_str(), to.c_str()) == 0 : RenameNoReplace(from, to)) {
    ForgetHiddenFile(from);
    return true;
  }
  *error = errno == EEXIST ? ExistsText(to) : Reason("write", to);
  return false;
}

int OpenReplacedFile(ReplacedFile& out, const std::string& path, bool force, std::string* error) {
  out = ReplacedFile{};
  out.finalPath = path;
  out.force = force;
  if (path == "-") {
    out.file = stdout;
    return 1;
  }
  // Refusing here spares the caller the work of producing content that could not be published.
  if (std::string refusal = FinalNameRefusal(path, force); !refusal.empty()) {
    *error = refusal;
    return 0;
  }
  std::string pattern;
  const int fd = CreateHiddenFileBeside(path, &pattern);
  if (fd < 0) {
    *error = Reason("write a file beside", path);
    return 0;
  }
  out.tempPath = pattern;
  out.file = ::fdopen(fd, "wb");
  // A failed fdopen does not take over the descriptor, so it has to be closed here.
  if (out.file == nullptr) {
    *error = Reason("write", pattern);
    ::close(fd);
    RemoveHiddenFile(pattern);
    return 0;
  }
  return 1;
}

int CommitReplacedFile(ReplacedFile& out, std::string* error) {
  if (out.finalPath == "-") {
    errno = 0;
    const bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    out.file = nullptr;
    if (!ok) {
      NoteStandardOutputFailure(errno, false);  // told when the command ends
      const int reason = StandardOutputError() != 0 ? StandardOutputError() : EIO;
      *error = "cannot write to standard output: " + std::string(std::strerror(reason));
    }
    return ok;
  }
  errno = 0;
  // The order matters: fflush hands the buffer to the kernel, and fsync can bring to disk only
  // what is there.
  bool ok = std::fflush(out.file) == 0 && !std::ferror(out.file) && ::fsync(fileno(out.file)) == 0;
  const int writeError = errno;
  // fclose stands first in the expression so that it runs even when ok is already false; otherwise
  // the stream would leak.
  ok = std::fclose(out.file) == 0 && ok;
  out.file = nullptr;
  if (!ok) {
    errno = writeError != 0 ? writeError : errno;
    *error = Reason("write", out.finalPath);
    RemoveHiddenFile(out.tempPath);
    return 0;
  }
  if (!PublishFile(out.tempPath, out.finalPath, out.force, error)) {
    RemoveHiddenFile(out.tempPath);
    return 0;
  }
  return 1;
}

void AbandonReplacedFile(ReplacedFile& out) {
  // stdout belongs to the process and is never closed here; with "-" tempPath is empty too, so
  // only the reset remains.
  if (out.file != nullptr && out.file != stdout) std::fclose(out.file);
  if (!out.tempPath.empty()) RemoveHiddenFile(out.tempPath);
  out = ReplacedFile{};
}

}  // namespace usipost::cli
