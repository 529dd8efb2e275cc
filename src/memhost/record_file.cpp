// Record files of the reference host: a buffered reader that the toolpath functions open, rewind
// and read, a one-pass scan that checks a file and computes its extent, and a writer.
#include "memhost/record_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace usipost::memhost {
namespace {

constexpr std::size_t kReadBufferBytes = 1 << 16;

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

double LittleEndianDouble(const unsigned char* at) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::string CutShort(const std::string& path, long long index) {
  return "record file " + path + ": record " + std::to_string(index + 1) +
         " is cut short (the size is not a whole number of 49-byte records)";
}

}  // namespace

RecordFileReader::~RecordFileReader() { CloseRecordFile(*this); }

int OpenRecordFile(RecordFileReader& reader, const std::string& path, std::string* error) {
  CloseRecordFile(reader);
  reader.path = path;
  reader.recordIndex = 0;
  reader.file = std::fopen(path.c_str(), "rb");
  if (reader.file == nullptr) {
    *error = SystemError("cannot open record file", path);
    return 0;
  }
  reader.buffer.resize(kReadBufferBytes);
  std::setvbuf(reader.file, reader.buffer.data(), _IOFBF, reader.buffer.size());
  return 1;
}

int RewindRecordFile(RecordFileReader& reader, std::string* error) {
  if (reader.file == nullptr) {
    *error = "record file " + reader.path + " is not open";
    return 0;
  }
  std::clearerr(reader.file);
  if (std::fseek(reader.file, 0, SEEK_SET) != 0) {
    *error = SystemError("cannot rewind record file", reader.path);
    return 0;
  }
  reader.recordIndex = 0;
  return 1;
}

int ReadRecordFile(RecordFileReader& reader, PathRecord* out, std::string* error) {
  if (reader.file == nullptr) return 0;
  std::size_t got = std::fread(out->bytes, 1, kRecordFileRecordSize, reader.file);
  if (got == static_cast<std::size_t>(kRecordFileRecordSize)) {
    ++reader.recordIndex;
    return 1;
  }
  if (std::ferror(reader.file)) {
    *error = SystemError("cannot read record file", reader.path);
    return -1;
  }
  if (got > 0) {
    *error = CutShort(reader.path, reader.recordIndex);
    return -1;
  }
  return 0;
}

void CloseRecordFile(RecordFileReader& reader) {
  if (reader.file != nullptr) std::fclose(reader.file);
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
      double v = LittleEndianDouble(record.bytes + 1 + 8 * i);
      if (reader.recordIndex == 1 || v < extent[i]) extent[i] = v;
      if (reader.recordIndex == 1 || v > extent[i + 3]) extent[i + 3] = v;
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

}  // namespace usipost::memhost
