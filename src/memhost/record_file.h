// Toolpaths whose path records stand in a file of packed 49-byte host records (type byte, then
// the end point and the second point as six little-endian doubles). The reference host streams
// such a file through a buffered reader, so memory does not grow with the toolpath.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "memhost/memory_host.h"

namespace usipost::memhost {

inline constexpr int kRecordFileRecordSize = 49;

// Records read from the file per refill of the reader's buffer.
inline constexpr int kRecordFileChunkRecords = 4096;

// An open record file; closed by CloseRecordFile or when the reader goes away. The file is read
// with read() in chunks of whole records straight into `buffer`, and each record is copied out
// of it: one system call per chunk, never one per record. (A read-only mapping would save the
// kernel's copy, but a file cut short while mapped kills the reader with SIGBUS.)
struct RecordFileReader {
  int fd = -1;
  std::string path;                   // for messages
  long long recordIndex = 0;          // records read since the last open or rewind
  std::vector<unsigned char> buffer;  // the chunk being read
  std::size_t next = 0;               // offset of the next unread byte in buffer
  std::size_t filled = 0;             // bytes of the chunk in buffer

  RecordFileReader() = default;
  RecordFileReader(const RecordFileReader&) = delete;
  RecordFileReader& operator=(const RecordFileReader&) = delete;
  ~RecordFileReader();

  bool IsOpen() const { return fd >= 0; }
};

// Each returns 1 on success, or 0 with `error` saying what failed.
int OpenRecordFile(RecordFileReader& reader, const std::string& path, std::string* error);
int RewindRecordFile(RecordFileReader& reader, std::string* error);

// What ReadRecordFile does when the chunk holds no whole record: refills it and reads.
int ReadRecordAfterRefill(RecordFileReader& reader, PathRecord* out, std::string* error);

// 1: the next record is in bytes 0..48 of `out`; 0: no more records; -1: a read error or a
// record cut short at the end of the file, with `error` saying which. Inline: it runs once per
// record of every depth pass.
inline int ReadRecordFile(RecordFileReader& reader, PathRecord* out, std::string* error) {
  constexpr std::size_t kSize = kRecordFileRecordSize;
  if (reader.filled - reader.next < kSize) return ReadRecordAfterRefill(reader, out, error);
  std::memcpy(out->bytes, reader.buffer.data() + reader.next, kSize);
  reader.next += kSize;
  ++reader.recordIndex;
  return 1;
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

}  // namespace usipost::memhost
