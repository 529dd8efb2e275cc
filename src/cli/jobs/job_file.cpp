// Reading the job file into the reference host's job model. Each kind of object (job, colour,
// layer, toolpath, path record, box) is read through its own field table; what the tables
// cannot say (one move per record, colours that exist, record files that hold whole records)
// is checked after each object, at its place in the file.
#include "cli/jobs/job_file.h"
#include "cli/files/input_file.h"
#include "cli/files/interruption.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "module/module_surface.h"
#include "cli/text/json_reader.h"
#include "cli/jobs/job_stream.h"
#include "cli/jobs/toolpath_extent.h"
#include "reference_host/record_file.h"

namespace usipost::cli {
namespace {

using reference_host::MemJob;
using reference_host::MemLayer;
using reference_host::MemRecord;
using reference_host::MemToolpath;

struct Colour {
  long long number;    // colour number the toolpaths name
  std::string name;    // TenoGetToolColorName
  double values[4];    // feed, second feed, extra, dwell (TenoGetToolColorInfosSlice)
  std::size_t offset;  // where it stands, for a colour given twice
};

struct ColourUse {
  std::size_t layer, toolpath;  // the toolpath naming it
  std::size_t offset;           // where the number stands
};

struct JobReading {
  MemJob* job;
  std::string baseDir;  // record files are relative to it
  std::vector<Colour> colours;
  std::vector<ColourUse> colourUses;
  long long heldBytes = 0;  // of the record files held in memory
  int keptOpen = 0;         // record files kept open
  const StreamedJob* streamed = nullptr;  // a streamed reading's records, by array
};

// A record file is opened once for the whole export: one of at most a chunk's size is held in
// memory (up to 16 MiB for the job with its inline records: thousands of short toolpaths cost
// one open and one read each), a larger one is kept open with its chunk (the first 16; later ones
// are opened by name at each reading, as their reading outweighs the open).
constexpr long long kHeldFileBytes = static_cast<long long>(reference_host::kRecordFileChunkBytes);
constexpr long long kHeldJobBytes = 16ll << 20;
// Job files from this size on are streamed: their inline records are never all in memory.
constexpr long long kStreamedJobBytes = 8ll << 20;
constexpr int kKeptOpenFiles = 16;

struct LayerReading {
  JobReading* job;
  MemLayer* layer;
  std::size_t index;
};

struct ToolpathReading {
  JobReading* job;
  MemToolpath* toolpath;
  std::size_t layer, index;
  bool hasRecords = false;
  bool hasRecordsFile = false;
  std::size_t recordsFileOffset = 0;
  const StreamedRecords* streamed = nullptr;  // its records as a streamed reading read them
};

struct RecordReading {
  MemRecord record;
  int moves = 0;           // keys among rapid, line, cw, ccw, type
  bool viaType = false;    // given by "type", with "end"
  bool hasEnd = false;     // "end" given
  bool hasCentre = false;  // "centre" given
};

struct Box {
  double min[3] = {0, 0, 0};
  double max[3] = {0, 0, 0};
};

int ReadBox(JsonFile& file, JsonValue& value, double out[6], const char* kind);

// Names -------------------------------------------------------------------------------------

// Where byte `index` of a string value stands: exact while no escape comes before it in the
// file, else the string's own place.
std::size_t OffsetOfNameByte(const JsonFile& file, std::size_t at, std::size_t index) {
  const std::string_view raw(file.text.data() + at, file.text.size() - at);
  if (raw.size() > index + 1 && raw.substr(1, index).find('\\') == std::string_view::npos) {
    return at + 1 + index;
  }
  return at;
}

// Names are printed into program headers: a byte that could end a block or open or close a
// comment there is refused where it stands (the module would print it as "_").
int ReadName(JsonFile& file, JsonValue& value, std::string* out, const char* what) {
  const std::size_t at = OffsetOf(file, value);
  if (!ReadString(file, value, out)) return 0;
  for (std::size_t i = 0; i < out->size(); ++i) {
    const unsigned char c = static_cast<unsigned char>((*out)[i]);
    if (IsNameByte(c)) continue;
    char text[192];
    std::snprintf(text, sizeof text,
                  "%s holds the byte 0x%02X: a name cannot hold control characters, \"(\", \")\" "
                  "or \";\"",
                  what, c);
    return FailAt(file, OffsetOfNameByte(file, at, i), text);
  }
  return 1;
}

// Path records -------------------------------------------------------------------------------

template <unsigned char Type>
int ReadMove(JsonFile& file, JsonValue& value, RecordReading& r) {
  r.record.type = Type;
  ++r.moves;
  return ReadPoint(file, value, r.record.end);
}

int ReadRawType(JsonFile& file, JsonValue& value, RecordReading& r) {
  long long type = 0;
  if (!ReadInteger(file, value, 0, 255, &type)) return 0;
  r.record.type = static_cast<unsigned char>(type);
  r.viaType = true;
  ++r.moves;
  return 1;
}

int ReadEnd(JsonFile& file, JsonValue& value, RecordReading& r) {
  r.hasEnd = true;
  return ReadPoint(file, value, r.record.end);
}

int ReadCentre(JsonFile& file, JsonValue& value, RecordReading& r) {
  r.hasCentre = true;
  return ReadPoint(file, value, r.record.centre);
}

const JsonField<RecordReading> kRecordFields[] = {
    {"rapid", ReadMove<0>, false},  // rapid move to the point
    {"line", ReadMove<1>, false},   // feed move to the point
    {"cw", ReadMove<2>, false},     // clockwise arc to the point, around "centre"
    {"ccw", ReadMove<3>, false},    // counter-clockwise arc to the point, around "centre"
    {"type", ReadRawType, false},   // any record type byte, with "end" and "centre"
    {"end", ReadEnd, false},        // end point of a record given by "type"
    {"centre", ReadCentre, false},  // arc centre, or second point of a record given by "type"
};

int ReadRecord(JsonFile& file, JsonValue& value, MemRecord* out) {
  std::size_t at = OffsetOf(file, value);
  RecordReading r;
  if (!ReadObject(file, value, kRecordFields, r, "a path record")) return 0;
  if (r.moves != 1) {
    return FailAt(file, at,
                  "a path record has exactly one of \"rapid\", \"line\", \"cw\", "
                  "\"ccw\" or \"type\"");
  }
  if (r.viaType && !r.hasEnd) return FailAt(file, at, "a record given by \"type\" needs \"end\"");
  if (!r.viaType && r.hasEnd) {
    return FailAt(file, at, "\"end\" belongs to records given by \"type\"");
  }
  bool arc = !r.viaType && (r.record.type == 2 || r.record.type == 3);
  if (arc && !r.hasCentre) return FailAt(file, at, "an arc needs its \"centre\"");
  if (!r.viaType && !arc && r.hasCentre) {
    return FailAt(file, at, "only arcs and records given by \"type\" have a \"centre\"");
  }
  *out = r.record;
  return 1;
}

// Toolpaths ----------------------------------------------------------------------------------

int ReadToolpathName(JsonFile& file, JsonValue& value, ToolpathReading& t) {
  return ReadName(file, value, &t.toolpath->name, "the toolpath name");
}

int ReadInputFile(JsonFile& file, JsonValue& value, ToolpathReading& t) {
  return ReadName(file, value, &t.toolpath->inputFileName, "the input file name");
}

int ReadToolName(JsonFile& file, JsonValue& value, ToolpathReading& t) {
  std::size_t at = OffsetOf(file, value);
  if (!ReadName(file, value, &t.toolpath->toolName, "the tool name")) return 0;
  // The module asks for the tool name in 128 bytes: a longer one would name another tool.
  if (t.toolpath->toolName.size() > 127) return FailAt(file, at, "a tool name has at most 127 bytes");
  return 1;
}

int ReadColourNumber(JsonFile& file, JsonValue& value, ToolpathReading& t) {
  std::size_t at = OffsetOf(file, value);
  long long number = -1;
  if (!ReadInteger(file, value, -1, 0x7fffffff, &number)) return 0;
  t.toolpath->colour = static_cast<int>(number);
  if (number >= 0) t.job->colourUses.push_back({t.layer, t.index, at});
  return 1;
}

int ReadExtent(JsonFile& file, JsonValue& value, ToolpathReading& t) {
  t.toolpath->extentFromRecords = false;
  return ReadBox(file, value, t.toolpath->extent, "a toolpath extent");
}

int ReadRecords(JsonFile& file, JsonValue& value, ToolpathReading& t) {
  t.hasRecords = true;
  if (const StreamedJob* streamed = t.job->streamed) {
    const auto& at = streamed->arrays;
    const auto found = std::lower_bound(at.begin(), at.end(), OffsetOf(file, value));
    if (found != at.end() && *found == OffsetOf(file, value)) {
      t.streamed = &streamed->records[static_cast<std::size_t>(found - at.begin())];
      t.toolpath->recordSource = t.streamed->source;
    }
  }
  return ReadArray(file, value, "the path records", [&](JsonFile& f, JsonValue& v, std::size_t) {
    MemRecord record;
    if (Interruption() != 0) return FailAt(f, OffsetOf(f, v), "interrupted");
    if (!ReadRecord(f, v, &record)) return 0;
    t.toolpath->records.push_back(record);
    return 1;
  });
}

int ReadRecordsFile(JsonFile& file, JsonValue& value, ToolpathReading& t) {
  t.hasRecordsFile = true;
  t.recordsFileOffset = OffsetOf(file, value);
  std::string name;
  if (!ReadString(file, value, &name)) return 0;
  if (name.empty()) return FailAt(file, t.recordsFileOffset, "the record file name is empty");
  std::filesystem::path p(name);
  t.toolpath->recordsFile =
      p.is_absolute() ? name : (std::filesystem::path(t.job->baseDir) / p).string();
  return 1;
}

const JsonField<ToolpathReading> kToolpathFields[] = {
    {"name", ReadToolpathName, true},          // TenoGetPcrName
    {"input_file", ReadInputFile, false},      // TenoGetPcrFileName
    {"tool", ReadToolName, true},              // TenoGetToolName, key of the tool database
    {"colour", ReadColourNumber, false},       // number in the job's colour table
    {"extent", ReadExtent, false},             // TenoGetMinMaxPcr; computed when absent
    {"records", ReadRecords, false},           // the path records, inline
    {"records_file", ReadRecordsFile, false},  // or a record file, streamed
};

// The record file must hold whole records (its size tells); its extent is computed here when
// the job does not give it. The file stays open, or its bytes held, for the export's readings.
int CheckRecordsFile(JsonFile& file, ToolpathReading& t, ExtentBuilder& extent) {
  std::string error;
  JobReading& j = *t.job;
  auto source = std::make_shared<reference_host::RecordSource>();
  const long long holdUpTo = std::min(kHeldFileBytes, kHeldJobBytes - j.heldBytes);
  if (!reference_host::OpenRecordSource(*source, t.toolpath->recordsFile, holdUpTo,
                                        j.keptOpen < kKeptOpenFiles, &error)) {
    return FailAt(file, t.recordsFileOffset, error);
  }
  if (source->held) j.heldBytes += source->size;
  if (source->fd >= 0) ++j.keptOpen;
  t.toolpath->recordSource = std::move(source);
  if (!t.toolpath->extentFromRecords) return 1;
  reference_host::RecordFileReader reader;
  if (!reference_host::OpenToolpathRecords(reader, *t.toolpath, &error)) {
    return FailAt(file, t.recordsFileOffset, error);
  }
  const unsigned char* records;
  std::size_t count;
  int status;
  while ((status = reference_host::ReadRecordRun(reader, &records, &count, &error)) == 1) {
    if (Interruption() != 0) return FailAt(file, t.recordsFileOffset, "interrupted");
    AddPackedRecords(extent, records, count);
  }
  return status == 0 ? 1 : FailAt(file, t.recordsFileOffset, error);
}

int ReadToolpath(JsonFile& file, JsonValue& value, ToolpathReading& t) {
  std::size_t at = OffsetOf(file, value);
  if (!ReadObject(file, value, kToolpathFields, t, "a toolpath")) return 0;
  if (t.hasRecords && t.hasRecordsFile) {
    return FailAt(file, at, "a toolpath has \"records\" or \"records_file\", not both");
  }
  ExtentBuilder extent;
  if (t.streamed != nullptr) extent = t.streamed->extent;
  if (t.hasRecordsFile && !CheckRecordsFile(file, t, extent)) return 0;
  for (const MemRecord& r : t.toolpath->records) AddToExtent(extent, r);
  if (t.toolpath->extentFromRecords) {
    // The host's own extent, arcs included; streamed records are not read again for it.
    std::memcpy(t.toolpath->extent, extent.box, sizeof extent.box);
    t.toolpath->extentFromRecords = false;
  }
  return 1;
}

// Layers, colours, boxes and the job ----------------------------------------------------------

int ReadLayerName(JsonFile& file, JsonValue& value, LayerReading&) {
  std::string ignored;  // for people reading the file; the host has no layer names
  return ReadString(file, value, &ignored);
}

int ReadToolpaths(JsonFile& file, JsonValue& value, LayerReading& l) {
  return ReadArray(file, value, "the toolpaths", [&](JsonFile& f, JsonValue& v, std::size_t i) {
    l.layer->toolpaths.emplace_back();
    ToolpathReading t{l.job, &l.layer->toolpaths.back(), l.index, i};
    return ReadToolpath(f, v, t);
  });
}

const JsonField<LayerReading> kLayerFields[] = {
    {"name", ReadLayerName, false},  // for people only
    {"toolpaths", ReadToolpaths, true},
};

int ReadColourField(JsonFile& file, JsonValue& value, double* out) {
  return ReadNumber(file, value, out);
}

const JsonField<Colour> kColourFields[] = {
    {"number",
     [](JsonFile& f, JsonValue& v, Colour& c) {
       return ReadInteger(f, v, 0, 0x7fffffff, &c.number);
     },
     true},
    {"name",
     [](JsonFile& f, JsonValue& v, Colour& c) { return ReadName(f, v, &c.name, "the colour name"); },
     false},
    {"feed",
     [](JsonFile& f, JsonValue& v, Colour& c) { return ReadColourField(f, v, &c.values[0]); },
     false},
    {"second_feed",
     [](JsonFile& f, JsonValue& v, Colour& c) { return ReadColourField(f, v, &c.values[1]); },
     false},
    {"extra",
     [](JsonFile& f, JsonValue& v, Colour& c) { return ReadColourField(f, v, &c.values[2]); },
     false},
    {"dwell",
     [](JsonFile& f, JsonValue& v, Colour& c) { return ReadColourField(f, v, &c.values[3]); },
     false},
};

const JsonField<Box> kBoxFields[] = {
    {"min", [](JsonFile& f, JsonValue& v, Box& b) { return ReadPoint(f, v, b.min); }, true},
    {"max", [](JsonFile& f, JsonValue& v, Box& b) { return ReadPoint(f, v, b.max); }, true},
};

int ReadBox(JsonFile& file, JsonValue& value, double out[6], const char* kind) {
  std::size_t at = OffsetOf(file, value);
  Box box;
  if (!ReadObject(file, value, kBoxFields, box, kind)) return 0;
  for (int i = 0; i < 3; ++i) {
    if (box.min[i] > box.max[i])
      return FailAt(file, at, std::string(kind) + ": min lies above max");
    out[i] = box.min[i];
    out[i + 3] = box.max[i];
  }
  return 1;
}

const JsonField<JobReading> kJobFields[] = {
    {"$schema",
     [](JsonFile& f, JsonValue& v, JobReading&) {
       std::string ignored;
       return ReadString(f, v, &ignored);
     },
     false},
    {"output_name",
     [](JsonFile& f, JsonValue& v, JobReading& j) {
       return ReadName(f, v, &j.job->outputName, "the output name");
     },
     false},
    {"material",
     [](JsonFile& f, JsonValue& v, JobReading& j) {
       return ReadBox(f, v, j.job->material, "the material box");
     },
     true},
    {"colours",
     [](JsonFile& f, JsonValue& v, JobReading& j) {
       return ReadArray(f, v, "the colours", [&](JsonFile& ff, JsonValue& vv, std::size_t) {
         Colour c{-1, "", {0, 0, 0, 0}, OffsetOf(ff, vv)};
         if (!ReadObject(ff, vv, kColourFields, c, "a colour")) return 0;
         for (const Colour& other : j.colours) {
           if (other.number == c.number) {
             return FailAt(ff, c.offset, "colour " + std::to_string(c.number) + " given twice");
           }
         }
         j.colours.push_back(c);
         return 1;
       });
     },
     false},
    {"layers",
     [](JsonFile& f, JsonValue& v, JobReading& j) {
       return ReadArray(f, v, "the layers", [&](JsonFile& ff, JsonValue& vv, std::size_t i) {
         j.job->layers.emplace_back();
         LayerReading l{&j, &j.job->layers.back(), i};
         return ReadObject(ff, vv, kLayerFields, l, "a layer");
       });
     },
     true},
};

// Every colour a toolpath names must be in the table; its name and values go to the toolpath.
int ResolveColours(JsonFile& file, JobReading& j) {
  for (const ColourUse& use : j.colourUses) {
    MemToolpath& t = j.job->layers[use.layer].toolpaths[use.toolpath];
    const Colour* found = nullptr;
    for (const Colour& c : j.colours) {
      if (c.number == t.colour) found = &c;
    }
    if (found == nullptr) {
      return FailAt(file, use.offset,
                    "colour " + std::to_string(t.colour) + " is not in the job's \"colours\"");
    }
    t.colourName = found->name;
    for (int i = 0; i < 4; ++i) t.colourInfo[i] = found->values[i];
  }
  return 1;
}

int ReadJob(JsonFile& file, const std::string& baseDir, MemJob* job, std::string* error,
            const StreamedJob* streamed = nullptr) {
  *job = MemJob{};
  job->outputName = std::filesystem::path(file.path).stem().string();
  JobReading reading{job, baseDir, {}, {}};
  if (streamed != nullptr) {
    reading.streamed = streamed;
    reading.heldBytes = streamed->heldBytes;
  }
  if (!file.error.set && ReadRootObject(file, kJobFields, reading, "the job") &&
      ResolveColours(file, reading)) {
    return 1;
  }
  *error = JsonErrorText(file);
  return 0;
}

// The streamed reading; 0 when it did not succeed, and the whole-file reading is to follow.
int ReadStreamedJob(const std::string& path, const std::string& baseDir, MemJob* job) {
  StreamedJob streamed;
  if (!StreamJobFile(path, ReadRecord, kHeldJobBytes, &streamed)) return 0;
  JsonFile file;
  std::string error;
  if (OpenJsonText(file, streamed.skeleton, path) && ReadJob(file, baseDir, job, &error, &streamed)) {
    return 1;
  }
  *job = MemJob{};
  return 0;
}

}  // namespace

int ReadJobFileStreamed(const std::string& path, MemJob* job, std::string* error) {
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  if (ReadStreamedJob(path, dir.empty() ? "." : dir.string(), job)) return 1;
  return ReadJobFileWhole(path, job, error);
}

int ReadJobFile(const std::string& path, MemJob* job, std::string* error) {
  if (std::string refusal = NotARegularFile(path, "the job"); !refusal.empty()) {
    *error = refusal;
    return 0;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && static_cast<long long>(size) >= kStreamedJobBytes) return ReadJobFileStreamed(path, job, error);
  return ReadJobFileWhole(path, job, error);
}

int ReadJobFileWhole(const std::string& path, MemJob* job, std::string* error) {
  JsonFile file;
  if (!OpenJsonFileOrSay(file, path, error)) return 0;
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  return ReadJob(file, dir.empty() ? "." : dir.string(), job, error);
}

int ReadJobText(std::string_view text, const std::string& label, const std::string& baseDir,
                MemJob* job, std::string* error) {
  JsonFile file;
  if (!OpenJsonText(file, text, label)) {
    *error = JsonErrorText(file);
    return 0;
  }
  return ReadJob(file, baseDir, job, error);
}

}  // namespace usipost::cli
