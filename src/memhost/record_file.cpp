// Record files of the reference host: a buffered reader that the toolpath functions open, rewind
// and read, a one-pass scan that checks a file and computes its extent, and a writer.
#include "memhost/record_file.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace usipost::memhost {
namespace {

// A whole number of records, 4096 * 49 = 200704 bytes, so a full chunk does not split a record and
// a refill after it has no tail to move.
constexpr std::size_t kChunkBytes =
    static_cast<std::size_t>(kRecordFileChunkRecords) * kRecordFileRecordSize;

// Reads errno, so it has to be called before another library call can change it.
std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// `at` may have any alignment, since a record's doubles start after its type byte; hence the copy
// instead of a pointer cast. On a big-endian machine the bits are first put together from the
// lowest byte up.
double LittleEndianDouble(const unsigned char* at) {
  double v;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, at, sizeof v);
    return v;
  }
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// `index` counts the whole records read before the broken one, so the message, which counts from
// 1, adds one.
std::string CutShort(const std::string& path, long long index) {
  return "record file " + path + ": record " + std::to_string(index + 1) +
         " is cut short (the size is not a whole number of 49-byte records)";
}

}  // namespace

RecordFileReader::~RecordFileReader() { CloseRecordFile(*this); }

// Closes what the reader had open first, so one reader can serve several files in turn. The path
// is stored before the open and stays set when that fails.
int OpenRecordFile(RecordFileReader& reader, const std::string& path, std::string* error) {
  CloseRecordFile(reader);
  reader.path = path;
  reader.recordIndex = 0;
  reader.file = std::fopen(path.c_str(), "rb");
  if (reader.file == nullptr) {
    *error = SystemError("cannot open record file", path);
    return 0;
  }
  // The reader buffers whole chunks itself; stdio's own buffer would only copy them once more.
  std::setvbuf(reader.file, nullptr, _IONBF, 0);
  reader.buffer.resize(kChunkBytes);
  reader.next = reader.filled = 0;
  return 1;
}

int RewindRecordFile(RecordFileReader& reader, std::string* error) {
  if (reader.file == nullptr) {
    *error = "record file " + reader.path + " is not open";
    return 0;
  }
  // An error flag left from an earlier read would otherwise make RefillChunk take the next end of
  // file for a failure.
  std::clearerr(reader.file);
  if (std::fseek(reader.file, 0, SEEK_SET) != 0) {
    *error = SystemError("cannot rewind record file", reader.path);
    return 0;
  }
  reader.recordIndex = 0;
  // Drops the buffered bytes, which belong to the old position; the next read then refills from
  // the start of the file.
  reader.next = reader.filled = 0;
  return 1;
}

// Moves the unread tail of the chunk to the front and reads the file after it; false on a read
// error.
bool RefillChunk(RecordFileReader& reader) {
  const std::size_t tail = reader.filled - reader.next;
  // The tail and its new place may overlap, which memmove allows and memcpy does not.
  std::memmove(reader.buffer.data(), reader.buffer.data() + reader.next, tail);
  reader.next = 0;
  reader.filled = tail;
  // fread may deliver less than asked, so the loop goes on until the buffer is full or nothing
  // more comes.
  while (reader.filled < reader.buffer.size()) {
    const std::size_t got = std::fread(reader.buffer.data() + reader.filled, 1,
                                       reader.buffer.size() - reader.filled, reader.file);
    reader.filled += got;
    // Zero bytes mean either the end of the file or an error; only the error flag tells them
    // apart.
    if (got == 0) return std::ferror(reader.file) == 0;
  }
  return true;
}

int ReadRecordFile(RecordFileReader& reader, PathRecord* out, std::string* error) {
  if (reader.file == nullptr) return 0;
  constexpr std::size_t kSize = kRecordFileRecordSize;
  if (reader.filled - reader.next < kSize && !RefillChunk(reader)) {
    *error = SystemError("cannot read record file", reader.path);
    return -1;
  }
  const std::size_t left = reader.filled - reader.next;
  // Fewer than 49 bytes after a refill mean the file has ended. A file of 100 bytes gives two
  // records, then 2 bytes are left over and record 3 is reported as cut short.
  if (left < kSize) {
    if (left == 0) return 0;
    reader.next = reader.filled;  // told once; the file then ends
    *error = CutShort(reader.path, reader.recordIndex);
    return -1;
  }
  std::memcpy(out->bytes, reader.buffer.data() + reader.next, kSize);
  reader.next += kSize;
  ++reader.recordIndex;
  return 1;
}

void CloseRecordFile(RecordFileReader& reader) {
  if (reader.file != nullptr) std::fclose(reader.file);
  // Cleared so that a second close, such as the destructor's after an explicit one, does nothing.
  reader.file = nullptr;
}

int ScanRecordFile(const std::string& path, long long* count, double extent[6],
                   std::string* error) {
  RecordFileReader reader;
  if (!OpenRecordFile(reader, path, error)) return 0;
  for (int i = 0; i < 6; ++i) extent[i] = 0;
  PathRecord record;
  int status;
  while ((status = ReadRecordFile(reader, &record, error)) == 1) {
    for (int i = 0; i < 3; ++i) {
      // The end point's X, Y and Z stand at bytes 1, 9 and 17, after the type byte.
      double v = LittleEndianDouble(record.bytes + 1 + 8 * i);
      // The index is already 1 while the first record is handled, so that record sets both bounds;
      // otherwise the zeros above would stay as the minimum of a path lying wholly at positive
      // coordinates.
      if (reader.recordIndex == 1 || v < extent[i]) extent[i] = v;
      if (reader.recordIndex == 1 || v > extent[i + 3]) extent[i + 3] = v;
    }
  }
  *count = reader.recordIndex;
  // Status -1 gives 0 here, though `count` and `extent` then already hold the values of the
  // records read before the failure.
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
    // After one failed write `ok` stays false and the remaining records are not written.
    ok = ok && std::fwrite(bytes.bytes, 1, kRecordFileRecordSize, file) ==
                   static_cast<std::size_t>(kRecordFileRecordSize);
  }
  // fclose stands first so that the file is closed even after a failed write. Its result counts
  // too, since buffered bytes may reach the disk only here.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) *error = SystemError("cannot write record file", path);
  return ok ? 1 : 0;
}

}  // namespace usipost::memhost
