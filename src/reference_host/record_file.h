// Toolpaths whose path records stand in a file of packed 49-byte host records (type byte, then
// the end point and the second point as six little-endian doubles). The reference host streams
// such a file through a buffered reader, so memory does not grow with the toolpath.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "reference_host/memory_host.h"

namespace usipost::reference_host {

inline constexpr int kRecordFileRecordSize = 49;

// Bytes read from the file per refill of the reader's buffer: whole pages, so that every read
// starts on a page of the file and lands on a page of the buffer.
inline constexpr std::size_t kRecordFileChunkBytes = std::size_t{1} << 18;

// An open record file; closed by CloseRecordFile or when the reader goes away. The file is read
// in chunks of kRecordFileChunkBytes straight into one page-aligned chunk, one system call per
// chunk, never one per record. A record that straddles two chunks is completed by moving its
// start just before the chunk. (A helper thread reading the next chunk ahead gained nothing from
// the page cache and cost a wake-up per chunk; a read-only mapping would save the kernel's copy,
// but a file cut short while mapped kills the reader with SIGBUS.)
struct RecordFileReader {
  int fd = -1;
  bool ownsFd = true;                   // false: the file belongs to a RecordSource
  bool ownsStorage = true;              // false: the chunk belongs to a RecordSource
  bool held = false;                    // reading bytes held in memory: no file, no chunk
  const unsigned char* first = nullptr; // held: the first record
  std::string path;                     // for messages
  long long recordIndex = 0;            // records read since the last open or rewind
  // The chunk and the page before it, mapped from the system while a file is open and given back
  // when it is closed: a job of thousands of record files holds the chunk of the open one only,
  // and buffers of a quarter megabyte freed and taken again do not fragment the heap.
  unsigned char* storage = nullptr;
  unsigned char* chunk = nullptr;       // where each chunk is read to
  const unsigned char* next = nullptr;  // the next unread byte
  const unsigned char* end = nullptr;   // the end of the bytes read
  off_t offset = 0;                     // where in the file the next chunk starts
  off_t base = 0;                       // where the records start in the file
  off_t stop = -1;                      // where they end; -1: at the end of the file

  RecordFileReader() = default;
  RecordFileReader(const RecordFileReader&) = delete;
  RecordFileReader& operator=(const RecordFileReader&) = delete;
  ~RecordFileReader();

  bool IsOpen() const { return fd >= 0 || held; }
};

// A toolpath's record file opened once for all the readings of one export (the job's loading,
// the depth survey, every pass of the module): a small file's bytes are read once and held, a
// larger file stays open with one chunk of its own, mapped at its first reading.
// A file of records that belong to several toolpaths, each a range of it (the inline records
// of a large job, packed into a hidden temporary file as the job is read).
struct SpoolFile {
  int fd = -1;
  long long size = 0;  // bytes written so far
  SpoolFile() = default;
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;
  ~SpoolFile();
};

// Creates an unnamed spool file in the temporary folder; 1, else 0 with `error`.
int CreateSpoolFile(SpoolFile& spool, std::string* error);

// Appends packed records to the spool; 1, else 0 with `error`.
int AppendToSpool(SpoolFile& spool, const unsigned char* bytes, std::size_t length,
                  std::string* error);

struct RecordSource {
  std::string path;                 // for messages
  long long size = 0;               // bytes, a whole number of records
  bool held = false;                // `bytes` holds the whole file; no file stays open
  std::string bytes;
  int fd = -1;                      // when not held
  unsigned char* storage = nullptr; // the chunk and the page before it, when not held
  std::shared_ptr<SpoolFile> spool; // the records are `size` bytes of it from `base`
  long long base = 0;

  RecordSource() = default;
  RecordSource(const RecordSource&) = delete;
  RecordSource& operator=(const RecordSource&) = delete;
  ~RecordSource();  // closes the file, gives back the chunk
};

// Opens the record file at `path` into `source` and checks that it holds whole records: held
// when it has at most `holdUpTo` bytes, else kept open when `keepOpen`, else closed again (the
// readings open it by its path). 1 on success, else 0 with `error` as a reading would say.
int OpenRecordSource(RecordSource& source, const std::string& path, long long holdUpTo,
                     bool keepOpen, std::string* error);

// Opens a reader on the toolpath's record source, or on its record file by name when it has
// none. 1 on success, else 0 with `error`.
int OpenToolpathRecords(RecordFileReader& reader, const MemToolpath& toolpath, std::string* error);

// Each returns 1 on success, or 0 with `error` saying what failed.
int OpenRecordFile(RecordFileReader& reader, const std::string& path, std::string* error);
int RewindRecordFile(RecordFileReader& reader, std::string* error);

// What ReadRecordFile does when the chunk holds no whole record: refills it and reads.
int ReadRecordAfterRefill(RecordFileReader& reader, PathRecord* out, std::string* error);

// Copies the next record into bytes 0..48 of `out` when the chunk holds it whole, as it does for
// all but one read per chunk; false when the chunk must be refilled first.
inline bool TakeBufferedRecord(RecordFileReader& reader, PathRecord* out) {
  constexpr std::ptrdiff_t kSize = kRecordFileRecordSize;
  if (reader.end - reader.next < kSize) return false;
  std::memcpy(out->bytes, reader.next, kSize);
  reader.next += kSize;
  ++reader.recordIndex;
  return true;
}

// 1: the next record is in bytes 0..48 of `out`; 0: no more records; -1: a read error or a
// record cut short at the end of the file, with `error` saying which.
inline int ReadRecordFile(RecordFileReader& reader, PathRecord* out, std::string* error) {
  return TakeBufferedRecord(reader, out) ? 1 : ReadRecordAfterRefill(reader, out, error);
}

// The next run of whole records, read in place: 1 with `*records` pointing at `*count` records
// (valid until the next read), 0 at the end of the file, -1 as ReadRecordFile. For a reader
// that looks at every record once and needs no copy of it.
int ReadRecordRun(RecordFileReader& reader, const unsigned char** records, std::size_t* count,
                  std::string* error);

void CloseRecordFile(RecordFileReader& reader);

// Reads a whole record file once: 1 when its size is a whole number of records, with their count
// and the extent of their end points (all zero for an empty file); else 0 and `error`.
int ScanRecordFile(const std::string& path, long long* count, double extent[6], std::string* error);

// Writes `records` as a record file; 1 on success, else 0 and `error`.
int WriteRecordFile(const std::string& path, const std::vector<MemRecord>& records,
                    std::string* error);

}  // namespace usipost::reference_host
