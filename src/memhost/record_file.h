// Toolpaths whose path records stand in a file of packed 49-byte host records (type byte, then
// the end point and the second point as six little-endian doubles). The reference host streams
// such a file through a buffered reader, so memory does not grow with the toolpath.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "memhost/memory_host.h"

namespace usipost::memhost {

inline constexpr int kRecordFileRecordSize = 49;

// Records read from the file per refill of the reader's buffer.
inline constexpr int kRecordFileChunkRecords = 4096;

// An open record file; closed by CloseRecordFile or when the reader goes away. The file is read
// in chunks of whole records into `buffer`, and each record is copied out of it: one library
// call per chunk, never one per record.
struct RecordFileReader {
  std::FILE* file = nullptr;
  std::string path;                // for messages
  long long recordIndex = 0;       // records read since the last open or rewind
  std::vector<unsigned char> buffer;  // the chunk being read
  std::size_t next = 0;            // offset of the next unread byte in buffer
  std::size_t filled = 0;          // bytes of the chunk in buffer

  RecordFileReader() = default;
  RecordFileReader(const RecordFileReader&) = delete;
  RecordFileReader& operator=(const RecordFileReader&) = delete;
  ~RecordFileReader();
};

// Each returns 1 on success, or 0 with `error` saying what failed.
int OpenRecordFile(RecordFileReader& reader, const std::string& path, std::string* error);
int RewindRecordFile(RecordFileReader& reader, std::string* error);

// 1: the next record is in bytes 0..48 of `out`; 0: no more records; -1: a read error or a
// record cut short at the end of the file, with `error` saying which.
int ReadRecordFile(RecordFileReader& reader, PathRecord* out, std::string* error);

void CloseRecordFile(RecordFileReader& reader);

// Reads a whole record file once: 1 when its size is a whole number of records, with their count
// and the extent of their end points (all zero for an empty file); else 0 and `error`.
int ScanRecordFile(const std::string& path, long long* count, double extent[6], std::string* error);

// Writes `records` as a record file; 1 on success, else 0 and `error`.
int WriteRecordFile(const std::string& path, const std::vector<MemRecord>& records,
                    std::string* error);

}  // namespace usipost::memhost
