// Output files on disk: names from the pattern, hidden temporary files written through a 1 MiB
// buffer, written back to disk as they grow and on close, synced all together once the export
// succeeded and only then renamed to their final names; removed (or kept aside with
// --keep-partial) when it failed.
#include "cli/publishing/output_publisher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/publishing/export_identity.h"
#include "cli/files/interruption.h"
#include "cli/files/replaced_file.h"
#include "cli/reporting/host_messages.h"
#include "module/module_surface.h"

namespace usipost::cli {
namespace {

constexpr std::size_t kWriteBufferBytes = 1 << 20;
// Write-back of the file is started every this many bytes, so that the disk writes while the
// module converts and the sync before publication finds little left to do.
constexpr long long kWriteBackBytes = 8 << 20;
constexpr std::size_t kLongestName = 220;  // leaves room for the temporary name's additions

struct Placeholder {
  std::string_view name;  // as written in braces
  int which;              // 0 job, 1 n, 2 ext
};

constexpr Placeholder kPlaceholders[] = {{"job", 0}, {"n", 1}, {"ext", 2}};

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

int Fail(OutputPublisher& p, const std::string& text) {
  ++p.failures;
  PrintError(text);
  return 0;
}

// The module reports a refused write itself, with the bytes it tried to write; the file (its final
// name) and the reason lead that message.
int FailWrite(OutputPublisher& p, const std::string& text) {
  ++p.failures;
  p.writeFailure = text;
  return 0;
}

// A write or open asked for after a stop signal is refused without a message of its own.
int Refuse(OutputPublisher& p) {
  p.interrupted = true;
  return 0;
}

// Writes all of data, however the system splits it.
bool WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies one write into the buffer. Most writes are a machine record of 8 to 16 bytes: two
// overlapping 8-byte copies of known size take them without a library call.
inline void CopyWrite(char* to, const char* from, std::size_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else {
    std::memcpy(to, from, n);
  }
}

// Starts writing what the file holds to disk without waiting for it; only a hint, so a file
// system that cannot is no failure (the sync before publication makes the file durable).
void StartWriteBack(PendingFile& f) {
  if (f.written - f.writeBackFrom < kWriteBackBytes) return;
  ::sync_file_range(f.fd, f.writeBackFrom, f.written - f.writeBackFrom, SYNC_FILE_RANGE_WRITE);
  f.writeBackFrom = f.written;
}

// On close: the rest of the file is handed to the disk at once, so that the sync before
// publication finds it written, whatever the number of files.
void StartFinalWriteBack(PendingFile& f) {
  ::sync_file_range(f.fd, f.writeBackFrom, 0, SYNC_FILE_RANGE_WRITE);
  f.writeBackFrom = f.written;
}

bool Flush(PendingFile& f) {
  bool ok = WriteAll(f.fd, f.buffer.data(), f.buffered);
  f.written += static_cast<long long>(f.buffered);
  f.buffered = 0;
  if (ok) StartWriteBack(f);
  return ok;
}

void CloseQuietly(PendingFile& f) {
  if (f.listing.file != nullptr) CloseListing(f.listing);
  if (f.fd >= 0) ::close(f.fd);
  f.fd = -1;
  f.buffer.clear();
  f.buffer.shrink_to_fit();
}

// Adds the files up to `file`, named by the pattern.
[[gnu::noinline]] void AddFilesUpTo(OutputPublisher& p, int file) {
  while (static_cast<int>(p.files.size()) <= file) {
    int n = static_cast<int>(p.files.size()) + 1;
    PendingFile f;
    f.name = OutputFileName(p.options.pattern, p.jobName, n, p.options.extension);
    f.finalPath = p.options.dir + "/" + f.name;
    p.firstNamed.emplace(f.name, n - 1);  // an earlier file of the name stays
    p.files.push_back(std::move(f));
  }
}

// Runs on every write: the file is almost always there already.
PendingFile& FileAt(OutputPublisher& p, int file) {
  if (static_cast<std::size_t>(file) >= p.files.size()) AddFilesUpTo(p, file);
  return p.files[static_cast<std::size_t>(file)];
}

std::string SinkFileName(void* context, int file) {
  return FileAt(*static_cast<OutputPublisher*>(context), file).finalPath;
}

int SinkOpen(void* context, int file) {
  OutputPublisher& p = *static_cast<OutputPublisher*>(context);
  if (Interruption() != 0) return Refuse(p);
  PendingFile& f = FileAt(p, file);
  if (f.name.size() > kLongestName) return Fail(p, "output name too long: " + f.name);
  if (const int k = p.firstNamed.at(f.name); k < file) {
    return Fail(p, "output files " + std::to_string(k + 1) + " and " + std::to_string(file + 1) +
                       " would both be " + f.finalPath + "; put {n} in the name pattern");
  }
  if (!p.options.force && PathExists(f.finalPath)) {
    return Fail(p, ExistsText(f.finalPath));
  }
  if (p.options.listing && !p.options.force && PathExists(ListingPathFor(f.finalPath))) {
    return Fail(p, ExistsText(ListingPathFor(f.finalPath)));
  }
  std::string temp = p.options.dir + "/" + TemporaryName(f.name);
  int fd = CreateExclusiveFile(temp);
  if (fd < 0) return Fail(p, SystemError("cannot create " + temp));
  f.tempPath = temp;
  f.fd = fd;
  f.buffer = std::move(p.spareBuffer);  // one buffer for a file per toolpath, not one each
  f.buffer.resize(kWriteBufferBytes);
  f.buffered = 0;
  if (p.options.listing) {
    f.tempListing = ListingPathFor(temp);
    if (!OpenListing(f.listing, f.tempListing, p.options.blockEnd)) {
      return Fail(p, SystemError("cannot create " + f.tempListing));
    }
  }
  return 1;
}

int SinkWrite(void* context, int file, const char* data, int length) {
  OutputPublisher& p = *static_cast<OutputPublisher*>(context);
  PendingFile& f = FileAt(p, file);
  if (f.fd < 0) return 0;
  if (Interruption() != 0) return Refuse(p);
  std::size_t n = static_cast<std::size_t>(length);
  if (f.buffered + n > f.buffer.size() && !Flush(f)) {
    return FailWrite(p, SystemError("cannot write " + f.finalPath));
  }
  if (n >= f.buffer.size()) {
    if (!WriteAll(f.fd, data, n)) return FailWrite(p, SystemError("cannot write " + f.finalPath));
    f.written += length;
  } else {
    CopyWrite(f.buffer.data() + f.buffered, data, n);
    f.buffered += n;
  }
  f.bytes += length;
  if (f.listing.file != nullptr) AddListingWrite(f.listing, data, length, p.notes);
  return 1;
}

int SinkClose(void* context, int file) {
  OutputPublisher& p = *static_cast<OutputPublisher*>(context);
  PendingFile& f = FileAt(p, file);
  if (f.fd < 0) return 0;
  bool ok = Flush(f);
  std::string error = ok ? "" : SystemError("cannot write " + f.tempPath);
  if (ok) StartFinalWriteBack(f);
  ok = ::close(f.fd) == 0 && ok;
  if (!ok && error.empty()) error = SystemError("cannot write " + f.tempPath);
  f.fd = -1;
  p.spareBuffer = std::move(f.buffer);
  f.buffer = {};
  if (!ok) return Fail(p, error);
  if (f.listing.file != nullptr && !CloseListing(f.listing)) {
    return Fail(p, "cannot write " + f.tempListing);
  }
  f.complete = true;
  return 1;
}

// Waits until the file's bytes and size are on disk. A write-back failure not yet seen through
// any descriptor is reported to this one.
bool SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

}  // namespace

std::string CheckNamePattern(std::string_view pattern) {
  if (pattern.empty()) return "the name pattern is empty";
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '/') return "the name pattern names a file, not a path: no '/'";
    if (c == '}') return "unexpected '}' in the name pattern";
    if (c != '{') continue;
    std::size_t end = pattern.find('}', i);
    if (end == std::string_view::npos) return "a '{' in the name pattern is not closed";
    std::string_view name = pattern.substr(i + 1, end - i - 1);
    bool known = false;
    for (const Placeholder& ph : kPlaceholders) known = known || ph.name == name;
    if (!known)
      return "unknown {" + std::string(name) + "} in the name pattern: use {job}, {n}, {ext}";
    i = end;
  }
  return "";
}

std::string SafeNamePart(std::string_view text) {
  std::string out;
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    out += c == '/' || c == '\\' || b < 0x20 || b == 0x7F ? '_' : c;
  }
  return out;
}

std::string OutputFileName(std::string_view pattern, std::string_view jobName, int n,
                           std::string_view extension) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    std::size_t end = pattern[i] == '{' ? pattern.find('}', i) : std::string_view::npos;
    if (end == std::string_view::npos) {
      out += pattern[i];
      continue;
    }
    std::string_view name = pattern.substr(i + 1, end - i - 1);
    if (name == "job") out += jobName;
    if (name == "n") out += std::to_string(n);
    if (name == "ext") out += extension;
    i = end;
  }
  out = SafeNamePart(out);
  if (out.empty() || out[0] == '.') out.insert(0, "_");
  return out;
}

reference_host::OutputSink MakeOutputSink(OutputPublisher& publisher) {
  return reference_host::OutputSink{&publisher, SinkFileName, SinkOpen, SinkWrite, SinkClose};
}

// Every finished file is synced before any takes its final name, so that a name once published
// holds the whole program even after a power cut. The files were handed to the disk as they were
// closed: the first sync waits for the disk, the others mostly find their file there already
// (on a journalling file system one commit takes the metadata of many files).
int SyncFinishedFiles(OutputPublisher& p) {
  for (PendingFile& f : p.files) {
    if (f.complete && !f.tempPath.empty() && !SyncFile(f.tempPath)) {
      Fail(p, SystemError("cannot write " + f.tempPath) + "; nothing was published");
      return 0;
    }
  }
  return 1;
}

int PublicationPlan(OutputPublisher& p, std::vector<PublicationRename>* renames) {
  int ok = 1;
  for (PendingFile& f : p.files) {
    if (f.tempPath.empty()) continue;
    if (!f.complete) {
      ok = Fail(p, f.finalPath + " was never finished");
      continue;
    }
    std::string listing = ListingPathFor(f.finalPath);
    if (f.tempListing.empty() && PathExists(listing)) renames->push_back({"", listing, true});
    renames->push_back({f.tempPath, f.finalPath, p.options.force});
    if (!f.tempListing.empty()) renames->push_back({f.tempListing, listing, p.options.force});
  }
  return ok;
}

int ApplyRenames(const std::vector<PublicationRename>& renames) {
  int ok = 1;
  for (const PublicationRename& r : renames) {
    if (r.from.empty()) {
      if (::unlink(r.to.c_str()) != 0 && errno != ENOENT) {
        PrintError(SystemError("cannot remove the stale listing " + r.to));
        ok = 0;
      }
      continue;
    }
    if (!PathExists(r.from)) continue;  // renamed already
    std::string error;
    if (!PublishFile(r.from, r.to, r.replace, &error)) {
      PrintError("cannot publish " + r.to + ": " + error + "; kept at " + r.from);
      ok = 0;
    }
  }
  return ok;
}

void SyncFolder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

void RemovePartialOutputs(OutputPublisher& p) {
  for (PendingFile& f : p.files) {
    CloseQuietly(f);
    for (std::string* temp : {&f.tempPath, &f.tempListing}) {
      if (!temp->empty()) RemoveHiddenFile(*temp);
      temp->clear();
    }
  }
}

std::vector<std::string> KeepPartialOutputs(OutputPublisher& p) {
  std::vector<std::string> kept;
  for (PendingFile& f : p.files) {
    if (f.fd >= 0) Flush(f);  // what the module wrote is kept whole, for a look
    CloseQuietly(f);
    const std::pair<std::string*, std::string> moves[] = {
        {&f.tempPath, f.finalPath + ".partial"},
        {&f.tempListing, ListingPathFor(f.finalPath) + ".partial"}};
    for (const auto& [temp, partial] : moves) {
      if (temp->empty()) continue;
      kept.push_back(::rename(temp->c_str(), partial.c_str()) == 0 ? partial : *temp);
      ForgetHiddenFile(*temp);
      temp->clear();
    }
  }
  return kept;
}

long long PlannedFileCount(int organisation, const std::vector<int>& toolpathsPerLayer) {
  return FilesOfJob(OrganisationOf(organisation), toolpathsPerLayer);
}

long long OutputBytes(const OutputPublisher& p) {
  long long total = 0;
  for (const PendingFile& f : p.files) total += f.bytes;
  return total;
}

}  // namespace usipost::cli
