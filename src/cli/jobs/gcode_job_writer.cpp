// The job file writer of the G-code import: JSON text written in order as the toolpaths end,
// numbers in their shortest exact form, names as UTF-8 (bytes that are no UTF-8 taken as
// Latin-1), records inline or in record files, the material box from every point of the path
// (arcs boxed whole, as the host boxes a toolpath).
#include "cli/jobs/gcode_job_writer.h"
#include "cli/files/replaced_file.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "cli/text/utf8.h"
#include "reference_host/record_file.h"

namespace usipost::cli {

namespace {

// The JSON text is gathered in the writer's buffer and reaches the file a megabyte at a time.
void FlushText(JobWriter& w) {
  // The result of fwrite is not looked at here: a failed write sets the stream's error flag, which
  // stays set and is tested by EndToolpath and CloseJobWriter.
  std::fwrite(w.text.data(), 1, w.text.size(), w.json);
  w.text.clear();
}

void PutText(JobWriter& w, std::string_view text) {
  w.text.append(text);
  if (w.text.size() >= kRecordFileBuffer) FlushText(w);
}

void PutNumber(JobWriter& w, double v) {
  // The shortest form that reads back to the same double takes at most 24 characters, as in
  // "-2.2250738585072014e-308". to_chars writes no terminating null, so the length comes from
  // result.ptr.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, v);
  PutText(w, std::string_view(text, static_cast<size_t>(result.ptr - text)));
}

void PutPoint(JobWriter& w, const double p[3]) {
  PutText(w, "[");
  for (int i = 0; i < 3; ++i) {
    if (i) PutText(w, ", ");
    PutNumber(w, p[i]);
  }
  PutText(w, "]");
}

// A JSON string: valid UTF-8 kept, other bytes above 127 as Latin-1, controls escaped.
void PutString(JobWriter& w, std::string_view bytes) {
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const size_t n = Utf8SequenceLength(bytes, i); n > 0) {
      out.append(bytes.substr(i, n));
      // The loop's own ++i steps over the last byte of the sequence.
      i += n - 1;
    } else {
      // Latin-1 codes equal the first 256 Unicode code points, so two UTF-8 bytes hold any of
      // them: 0xE9 gives 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out += '"';
  PutText(w, out);
}

// Records are packed straight into the record file's buffer, which reaches the file a megabyte
// at a time.
inline int WriteRecordBytes(JobWriter& w, const reference_host::MemRecord& r) {
  int ok = 1;
  unsigned char* slot = RecordSlot(w.records, reference_host::kRecordFileRecordSize, &ok);
  if constexpr (std::endian::native == std::endian::little) {
    // The packed layout is the type byte, three doubles of end point from byte 1 and three of
    // centre from byte 25. The doubles are unaligned there, hence memcpy. Other byte orders go
    // through SerialisePathRecord.
    slot[0] = r.type;
    std::memcpy(slot + 1, r.end, sizeof r.end);
    std::memcpy(slot + 25, r.centre, sizeof r.centre);
  } else {
    PathRecord bytes;
    reference_host::SerialisePathRecord(r, &bytes);
    std::memcpy(slot, bytes.bytes, reference_host::kRecordFileRecordSize);
  }
  return ok;
}

std::string Failure(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

int OpenRecordFile(JobWriter& w, std::string* error) {
  const std::filesystem::path job(w.jobPath);
  // toolpaths is raised only in EndToolpath, so + 1 numbers the current one from 1. Inline
  // toolpaths count too: if only the third of part.json passes the threshold, its file is
  // part.3.rec.
  w.recordsName = job.stem().string() + "." + std::to_string(w.toolpaths + 1) + ".rec";
  const std::string final = (job.parent_path() / w.recordsName).string();
  std::string path;
  if (!OpenRecordFileWriter(w.records, CreateHiddenFileBeside(final, &path))) {
    *error = Failure("write the record file", final);
    return 0;
  }
  // Both lists grow together, since CloseJobWriter pairs them by index. The hidden path is entered
  // before any record is written, so that AbandonJobWriter finds the file if a write fails.
  w.recordFiles.push_back(path);
  w.recordFinals.push_back(final);
  // The records held so far go first, which keeps the file in path order.
  for (const reference_host::MemRecord& r : w.held) {
    if (!WriteRecordBytes(w, r)) {
      *error = Failure("write the record file", path);
      return 0;
    }
  }
  w.held.clear();
  return 1;
}

int StartToolpath(void* context, const gcode::ToolpathStart& start, std::string*) {
  JobWriter& w = *static_cast<JobWriter*>(context);
  // Only a change from the previous layer is noticed, so the toolpaths of one layer must arrive in
  // succession; a layer number that came back would open a second layer object. The starting value
  // -1 means there is no earlier layer to close.
  if (start.layer != w.layer) {
    PutText(w, w.layer < 0 ? "\n" : "\n    ]},\n");
    PutText(w, "    {\"name\": ");
    PutString(w, w.layerPerTool ? start.toolName : "program");
    PutText(w, ", \"toolpaths\": [\n");
    w.layer = start.layer;
  } else {
    PutText(w, ",\n");
  }
  w.name = start.name;
  w.tool = start.toolName;
  w.firstLine = start.line;
  w.held.clear();
  return 1;
}

int TakeRecord(void* context, const reference_host::MemRecord& record, std::string* error) {
  JobWriter& w = *static_cast<JobWriter*>(context);
  // Done before the record is stored, so the box covers inline and filed records alike.
  AddToExtent(w.material, record);
  // An open descriptor marks a toolpath that has already moved to a record file.
  if (w.records.fd >= 0) {
    if (WriteRecordBytes(w, record)) return 1;
    *error = Failure("write the record file", w.recordFiles.back());
    return 0;
  }
  // With a threshold of 1000, records 1 to 1000 are held; the 1001st opens the file, which
  // receives the held ones and then this one.
  if (static_cast<long long>(w.held.size()) < w.recordsThreshold) {
    w.held.push_back(record);
    return 1;
  }
  if (!OpenRecordFile(w, error)) return 0;
  if (WriteRecordBytes(w, record)) return 1;
  *error = Failure("write the record file", w.recordFiles.back());
  return 0;
}

void PutInlineRecords(JobWriter& w) {
  static const char* const kMoves[] = {"rapid", "line", "cw", "ccw"};
  PutText(w, ", \"records\": [");
  for (size_t i = 0; i < w.held.size(); ++i) {
    const reference_host::MemRecord& r = w.held[i];
    PutText(w, i ? ",\n         {\"" : "\n         {\"");
    // The type is used as the index, so an inline record must have a type from 0 to 3.
    PutText(w, kMoves[r.type]);
    PutText(w, "\": ");
    PutPoint(w, r.end);
    // The job reader refuses a "centre" on a rapid or a line and requires one on an arc.
    if (r.type == 2 || r.type == 3) {
      PutText(w, ", \"centre\": ");
      PutPoint(w, r.centre);
    }
    PutText(w, "}");
  }
  PutText(w, "]}");
}

int EndToolpath(void* context, std::string* error) {
  JobWriter& w = *static_cast<JobWriter*>(context);
  PutText(w, "      {\"name\": ");
  PutString(w, w.name);
  PutText(w, ", \"tool\": ");
  PutString(w, w.tool);
  PutText(w, ", \"input_file\": ");
  PutString(w, w.inputFile);
  PutText(w, ",\n       \"comment\": \"from line " + std::to_string(w.firstLine) + "\"");
  ++w.toolpaths;
  if (w.records.fd >= 0) {
    if (!CloseRecordFileWriter(w.records)) {
      *error = Failure("write the record file", w.recordFiles.back());
      return 0;
    }
    PutText(w, ", \"records_file\": ");
    // The name goes in without its folder, because the reader resolves it against the folder of
    // the job file.
    PutString(w, w.recordsName);
    PutText(w, "}");
  } else {
    PutInlineRecords(w);
  }
  if (std::ferror(w.json)) {  // an earlier flush failed
    *error = Failure("write the job", w.tempPath);
    return 0;
  }
  return 1;
}

}  // namespace

int OpenJobWriter(JobWriter& w, std::string* error) {
  // Refuses a folder or device before any work is done. A file already there is not refused yet:
  // PublishFile decides that at the end, by `force`.
  if (std::string refusal = UnwritableFinalName(w.jobPath); !refusal.empty()) {
    *error = refusal;
    return 0;
  }
  const int fd = CreateHiddenFileBeside(w.jobPath, &w.tempPath);
  w.json = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (w.json == nullptr) {
    *error = Failure("write the job", w.jobPath);
    if (fd >= 0) ::close(fd);
    if (!w.tempPath.empty()) RemoveHiddenFile(w.tempPath);
    // Emptied so that a later AbandonJobWriter does not remove the file again.
    w.tempPath.clear();
    return 0;
  }
  // A flush comes only after an append has passed the limit, so the buffer needs room beyond it.
  w.text.reserve(2 * kRecordFileBuffer);
  // The cap of 1,048,576 records keeps a huge threshold from reserving memory in advance; the
  // vector can still grow past it.
  w.held.reserve(static_cast<size_t>(std::min<long long>(w.recordsThreshold, 1 << 20)));
  PutText(w, "{\n  \"comment\": ");
  PutString(w, w.comment);
  PutText(w, ",\n  \"output_name\": ");
  PutString(w, w.outputName);
  PutText(w, ",\n  \"layers\": [");
  return 1;
}

int CloseJobWriter(JobWriter& w, std::string* error) {
  // Without a single toolpath the array opened by OpenJobWriter is closed empty; otherwise the
  // last layer is closed first.
  PutText(w, w.layer < 0 ? "],\n" : "\n    ]}\n  ],\n");
  PutText(w, "  \"material\": {\"min\": ");
  PutPoint(w, w.material.box);
  PutText(w, ", \"max\": ");
  PutPoint(w, w.material.box + 3);
  PutText(w, "}\n}\n");
  FlushText(w);
  const bool written = !std::ferror(w.json);
  // Closed even after a failed write, and checked too, since fclose writes out what stdio still
  // buffers.
  const bool closed = std::fclose(w.json) == 0;
  w.json = nullptr;
  if (!written || !closed) {
    *error = Failure("write the job", w.tempPath);
    return 0;
  }
  // The record files first: a job that names them is only published once they are in place.
  for (std::size_t i = 0; i < w.recordFiles.size(); ++i) {
    if (!PublishFile(w.recordFiles[i], w.recordFinals[i], w.force, error)) return 0;
    // From here AbandonJobWriter removes this file under its final name, should a later
    // publication fail.
    w.recordFiles[i] = w.recordFinals[i];
  }
  if (!PublishFile(w.tempPath, w.jobPath, w.force, error)) return 0;
  w.published = true;
  return 1;
}

void AbandonJobWriter(JobWriter& w) {
  // After a successful close this call does nothing, so a caller may make it on every way out.
  if (w.published) return;
  if (w.json != nullptr) std::fclose(w.json);
  w.json = nullptr;
  if (!w.tempPath.empty()) RemoveHiddenFile(w.tempPath);
  for (const std::string& path : w.recordFiles) RemoveHiddenFile(path);
}

gcode::RecordSink JobWriterSink(JobWriter& writer) {
  // The sink keeps a pointer to the writer, which must stay in place for as long as the import
  // runs.
  return {&writer, StartToolpath, TakeRecord, EndToolpath};
}

}  // namespace usipost::cli
