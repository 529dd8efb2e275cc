// Record files of the reference host: a buffered reader that the toolpath functions open, rewind
// and read, a one-pass scan that checks a file and computes its extent, and a writer.
#include "reference_host/record_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "module/host/little_endian.h"

namespace usipost::reference_host {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kRecordSize = kRecordFileRecordSize;
// The page before the chunk holds the start of a record that straddles into it.
constexpr std::size_t kStorageBytes = kPage + kRecordFileChunkBytes;

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Reads `length` bytes of `fd` at `offset` into `into`, however the system splits the read: the
// bytes read (fewer only where the file ends), or -1 with errno set.
ssize_t ReadAt(int fd, off_t offset, unsigned char* into, std::size_t length) {
  std::size_t filled = 0;
  while (filled < length) {
    const ssize_t got = ::pread(fd, into + filled, length - filled,
                                offset + static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(filled);
}

// Opens a record file for reading: only a regular file, since a device never ends and a FIFO
// would block (the open itself does not: O_NONBLOCK, cleared once the file is known). The
// descriptor, or -1 with `error`.
int OpenRegularFile(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = SystemError("cannot open record file", path);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *error = SystemError("cannot read record file", path);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    const char* kind = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "a device";
    *error = "record file " + path + " is " + kind + ", not a regular file";
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::string CutShort(const std::string& path, long long index) {
  return "record file " + path + ": record " + std::to_string(index + 1) +
         " is cut short (the size is not a whole number of 49-byte records)";
}

}  // namespace

RecordFileReader::~RecordFileReader() { CloseRecordFile(*this); }

namespace {

unsigned char* MapStorage() {
  void* pages = ::mmap(nullptr, kStorageBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : static_cast<unsigned char*>(pages);
}

void StartReading(RecordFileReader& reader) {
  reader.recordIndex = 0;
  if (reader.held) {
    reader.next = reader.first;
  } else {
    reader.next = reader.end = reader.chunk;
  }
  reader.offset = reader.base;
}

}  // namespace

int OpenRecordFile(RecordFileReader& reader, const std::string& path, std::string* error) {
  CloseRecordFile(reader);
  reader.path = path;
  reader.fd = OpenRegularFile(path, error);
  if (reader.fd < 0) return 0;
  ::posix_fadvise(reader.fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // read front to back, pass by pass
  reader.storage = MapStorage();
  if (reader.storage == nullptr) {
    *error = SystemError("cannot read record file", path);
    CloseRecordFile(reader);
    return 0;
  }
  reader.chunk = reader.storage + kPage;
  StartReading(reader);
  return 1;
}

SpoolFile::~SpoolFile() {
  if (fd >= 0) ::close(fd);
}

int CreateSpoolFile(SpoolFile& spool, std::string* error) {
  const char* dir = std::getenv("TMPDIR");
  const std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  spool.fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (spool.fd < 0) {
    // A file system without unnamed files: a named one, removed at once.
    std::string name = folder + "/.usipost-records-XXXXXX";
    spool.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (spool.fd >= 0) ::unlink(name.c_str());
  }
  if (spool.fd < 0) {
    *error = SystemError("cannot create a temporary record file in", folder);
    return 0;
  }
  spool.size = 0;
  return 1;
}

int AppendToSpool(SpoolFile& spool, const unsigned char* bytes, std::size_t length,
                  std::string* error) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t put = ::pwrite(spool.fd, bytes + done, length - done,
                                 static_cast<off_t>(spool.size + static_cast<long long>(done)));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      *error = SystemError("cannot write the temporary record file", "");
      return 0;
    }
    done += static_cast<std::size_t>(put);
  }
  spool.size += static_cast<long long>(length);
  return 1;
}

RecordSource::~RecordSource() {
  if (fd >= 0) ::close(fd);
  if (storage != nullptr) ::munmap(storage, kStorageBytes);
}

int OpenRecordSource(RecordSource& source, const std::string& path, long long holdUpTo,
                     bool keepOpen, std::string* error) {
  source.path = path;
  source.fd = OpenRegularFile(path, error);
  if (source.fd < 0) return 0;
  struct stat st;
  if (::fstat(source.fd, &st) != 0) {
    *error = SystemError("cannot read record file", path);
    return 0;
  }
  source.size = st.st_size;
  if (st.st_size % static_cast<off_t>(kRecordSize) != 0) {
    *error = CutShort(path, st.st_size / static_cast<off_t>(kRecordSize));
    return 0;
  }
  if (source.size <= holdUpTo) {
    source.bytes.resize(static_cast<std::size_t>(source.size));
    const ssize_t got = ReadAt(source.fd, 0, reinterpret_cast<unsigned char*>(source.bytes.data()),
                               source.bytes.size());
    if (got < 0) {
      *error = SystemError("cannot read record file", path);
      return 0;
    }
    // A file cut short since it was measured ends at its last whole record.
    source.bytes.resize(static_cast<std::size_t>(got) / kRecordSize * kRecordSize);
    source.size = static_cast<long long>(source.bytes.size());
    source.held = true;
  }
  if (source.held || !keepOpen) {
    ::close(source.fd);
    source.fd = -1;
  } else {
    ::posix_fadvise(source.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  return 1;
}

int OpenToolpathRecords(RecordFileReader& reader, const MemToolpath& toolpath, std::string* error) {
  RecordSource* source = toolpath.recordSource.get();
  if (source == nullptr || (!source->held && source->fd < 0 && !source->spool)) {
    return OpenRecordFile(reader, toolpath.recordsFile, error);
  }
  CloseRecordFile(reader);
  reader.path = source->path;
  reader.ownsFd = false;
  if (source->spool) {
    // A range of the spool: its own chunk while it is open, as a record file opened by name.
    reader.storage = MapStorage();
    if (reader.storage == nullptr) {
      *error = SystemError("cannot read record file", source->path);
      return 0;
    }
    reader.fd = source->spool->fd;
    reader.chunk = reader.storage + kPage;
    reader.base = source->base;
    reader.stop = source->base + source->size;
  } else if (source->held) {
    reader.held = true;
    reader.first = reinterpret_cast<const unsigned char*>(source->bytes.data());
    reader.end = reader.first + source->bytes.size();
  } else {
    if (source->storage == nullptr) source->storage = MapStorage();
    if (source->storage == nullptr) {
      *error = SystemError("cannot read record file", source->path);
      return 0;
    }
    reader.fd = source->fd;
    reader.ownsStorage = false;
    reader.storage = source->storage;
    reader.chunk = reader.storage + kPage;
  }
  StartReading(reader);
  return 1;
}

int RewindRecordFile(RecordFileReader& reader, std::string* error) {
  if (!reader.IsOpen()) {
    *error = "record file " + reader.path + " is not open";
    return 0;
  }
  StartReading(reader);
  return 1;
}

namespace {

// Reads the next chunk with the unread start of a record moved just before it; false on a read
// error.
bool RefillChunk(RecordFileReader& reader) {
  const std::size_t tail = static_cast<std::size_t>(reader.end - reader.next);
  unsigned char* start = reader.chunk - tail;
  std::memmove(start, reader.next, tail);
  reader.next = start;
  reader.end = reader.chunk;
  std::size_t want = kRecordFileChunkBytes;
  if (reader.stop >= 0) want = std::min<std::size_t>(want, static_cast<std::size_t>(reader.stop - reader.offset));
  const ssize_t got = ReadAt(reader.fd, reader.offset, reader.chunk, want);
  if (got < 0) return false;
  reader.end = reader.chunk + got;
  reader.offset += got;
  return true;
}

std::size_t BytesLeft(const RecordFileReader& reader) {
  return static_cast<std::size_t>(reader.end - reader.next);
}

// Refills the chunk when it holds no whole record: 1 when it then holds one, 0 at the end of the
// file, -1 on a read error or a record cut short (told once; the file then ends).
int RefillForRecord(RecordFileReader& reader, std::string* error) {
  if (!reader.IsOpen()) return 0;
  if (BytesLeft(reader) >= kRecordSize) return 1;
  if (reader.held) return 0;  // held bytes are whole records
  if (!RefillChunk(reader)) {
    *error = SystemError("cannot read record file", reader.path);
    return -1;
  }
  const std::size_t left = BytesLeft(reader);
  if (left >= kRecordSize) return 1;
  if (left == 0) return 0;
  reader.next = reader.end;
  *error = CutShort(reader.path, reader.recordIndex);
  return -1;
}

}  // namespace

int ReadRecordAfterRefill(RecordFileReader& reader, PathRecord* out, std::string* error) {
  const int status = RefillForRecord(reader, error);
  return status == 1 ? ReadRecordFile(reader, out, error) : status;
}

int ReadRecordRun(RecordFileReader& reader, const unsigned char** records, std::size_t* count,
                  std::string* error) {
  const int status = RefillForRecord(reader, error);
  if (status != 1) return status;
  *records = reader.next;
  *count = BytesLeft(reader) / kRecordSize;
  reader.next += *count * kRecordSize;
  reader.recordIndex += static_cast<long long>(*count);
  return 1;
}

void CloseRecordFile(RecordFileReader& reader) {
  if (reader.ownsFd && reader.fd >= 0) ::close(reader.fd);
  if (reader.ownsStorage && reader.storage != nullptr) ::munmap(reader.storage, kStorageBytes);
  reader.fd = -1;
  reader.ownsFd = reader.ownsStorage = true;
  reader.base = 0;
  reader.stop = -1;
  reader.held = false;
  reader.first = nullptr;
  reader.storage = reader.chunk = nullptr;
  reader.next = reader.end = nullptr;
}

int ScanRecordFile(const std::string& path, long long* count, double extent[6],
                   std::string* error) {
  RecordFileReader reader;
  if (!OpenRecordFile(reader, path, error)) return 0;
  for (int i = 0; i < 6; ++i) extent[i] = 0;
  const unsigned char* records;
  std::size_t run;
  int status;
  while ((status = ReadRecordRun(reader, &records, &run, error)) == 1) {
    const long long first = reader.recordIndex - static_cast<long long>(run);
    for (std::size_t k = 0; k < run; ++k) {
      const unsigned char* record = records + k * kRecordSize;
      for (int i = 0; i < 3; ++i) {
        double v = ReadLittleEndianDouble(record + 1 + 8 * i);
        if ((first == 0 && k == 0) || v < extent[i]) extent[i] = v;
        if ((first == 0 && k == 0) || v > extent[i + 3]) extent[i + 3] = v;
      }
    }
  }
  *count = reader.recordIndex;
  return status == 0 ? 1 : 0;
}

int WriteRecordFile(const std::string& path, const std::vector<MemRecord>& records,
                    std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = SystemError("cannot create record file", path);
    return 0;
  }
  PathRecord bytes;
  bool ok = true;
  for (const MemRecord& r : records) {
    SerialisePathRecord(r, &bytes);
    ok = ok && std::fwrite(bytes.bytes, 1, kRecordFileRecordSize, file) ==
                   static_cast<std::size_t>(kRecordFileRecordSize);
  }
  ok = std::fclose(file) == 0 && ok;
  if (!ok) *error = SystemError("cannot write record file", path);
  return ok ? 1 : 0;
}

}  // namespace usipost::reference_host
