// The streamed reading of a large job file: its text followed byte by byte to find each
// toolpath's "records" array, whose elements are read in groups of about a megabyte, each cut at
// a comma between elements and read as a JSON text of its own by the job reader's record reader.
#include "cli/jobs/job_stream.h"

#include <cstdio>
#include <cstring>

// Every byte of the file is checked once, by the skeleton's reading or by a group's; anything
// amiss ends the streamed reading, and the whole-file reading says what.
namespace usipost::cli {
namespace {

using reference_host::MemRecord;
using reference_host::RecordSource;
using reference_host::SpoolFile;

constexpr std::size_t kReadBytes = 1 << 20;   // read from the file at a time
constexpr std::size_t kGroupBytes = 1 << 20;  // elements read as one JSON text
constexpr std::size_t kPackBytes = reference_host::kRecordFileChunkBytes;  // then spooled

// An open bracket and the key it stands under (its start: enough to know the three keys).
struct Level {
  char open;
  char key[12];
};

bool KeyIs(const char key[12], const char* name) { return std::strncmp(key, name, 12) == 0; }

// The records array of a toolpath opens here: layers[].toolpaths[] and the key "records".
bool RecordsArrayOpens(const std::vector<Level>& stack, const char key[12]) {
  return stack.size() == 5 && stack[0].open == '{' && stack[1].open == '[' &&
         KeyIs(stack[1].key, "layers") && stack[2].open == '{' && stack[3].open == '[' &&
         KeyIs(stack[3].key, "toolpaths") && stack[4].open == '{' && KeyIs(key, "records");
}

struct Stream {
  RecordParser parse = nullptr;
  long long holdUpTo = 0;
  StreamedJob* job = nullptr;
  std::shared_ptr<SpoolFile> spool;  // made at the first records that do not stay in memory
  JsonFile group;                    // the group being read
  // The array being streamed.
  std::string elements;  // its current group
  bool cut = false;      // a group of it was read already
  std::string packed;    // its records not spooled yet
  bool spooled = false;  // some of its records are in the spool
  long long spoolBase = 0, bytes = 0;
  ExtentBuilder extent;
};

int Spool(Stream& s) {
  std::string error;
  if (!s.spool) {
    s.spool = std::make_shared<SpoolFile>();
    if (!reference_host::CreateSpoolFile(*s.spool, &error)) return 0;
  }
  if (!s.spooled) s.spoolBase = s.spool->size;
  s.spooled = true;
  const int ok = reference_host::AppendToSpool(
      *s.spool, reinterpret_cast<const unsigned char*>(s.packed.data()), s.packed.size(), &error);
  s.packed.clear();
  return ok;
}

int TakeRecord(Stream& s, const MemRecord& r) {
  AddToExtent(s.extent, r);
  PathRecord bytes;
  reference_host::SerialisePathRecord(r, &bytes);
  s.packed.append(reinterpret_cast<const char*>(bytes.bytes), reference_host::kRecordFileRecordSize);
  s.bytes += reference_host::kRecordFileRecordSize;
  return s.packed.size() < kPackBytes || Spool(s);
}

int ReadGroupArray(JsonFile& file, JsonValue& value, Stream*& s) {
  return ReadArray(file, value, "the path records", [&](JsonFile& f, JsonValue& v, std::size_t) {
    MemRecord r;
    return s->parse(f, v, &r) && TakeRecord(*s, r);
  });
}

const JsonField<Stream*> kGroupFields[] = {{"r", ReadGroupArray, true}};

// Reads the group of elements gathered; `last` when the array closes after it.
int ReadGroup(Stream& s, bool last) {
  const bool blank = s.elements.find_first_not_of(" \t\r\n") == std::string::npos;
  const bool cutBefore = s.cut;
  s.cut = true;
  if (blank) return last && !cutBefore;  // "[]" is empty; ",," or ",]" is a fault
  if (!OpenJsonText(s.group, "{\"r\":[" + s.elements + "]}", "records")) return 0;
  s.elements.clear();
  Stream* target = &s;
  return ReadRootObject(s.group, kGroupFields, target, "records") && !s.group.error.set;
}

// The array has closed: its records become a source, held when the budget allows.
int FinishArray(Stream& s) {
  auto source = std::make_shared<RecordSource>();
  source->path = "the job's inline records";
  if (!s.spooled && s.job->heldBytes + s.bytes <= s.holdUpTo) {
    source->held = true;
    source->bytes = std::move(s.packed);
    s.job->heldBytes += s.bytes;
  } else {
    if (!s.packed.empty() && !Spool(s)) return 0;
    source->spool = s.spool;
    source->base = s.spoolBase;
  }
  source->size = s.bytes;
  s.job->records.push_back({std::move(source), s.extent});
  s.packed.clear();
  s.cut = s.spooled = false;
  s.bytes = 0;
  s.extent = ExtentBuilder{};
  return 1;
}

// Where the text stands: in a string or not, the brackets open, the key last read.
struct Place {
  bool inString = false, escaped = false;
  std::vector<Level> stack;
  char lastString[12] = {};  // the start of the string read last
  std::size_t stringLength = 0;
  char key[12] = {};         // the key whose value comes next
  int arrayDepth = -1;       // inside a records array: brackets open within it; -1: outside
};

bool InStringMark(char c) { return c == '"' || c == '\\'; }
bool ArrayMark(char c) {
  return c == '"' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',';
}

// One byte of the text: to the skeleton, or to the group of the records array it stands in.
int Follow(Stream& s, Place& p, char c) {
  std::string& skeleton = s.job->skeleton;
  const bool inArray = p.arrayDepth >= 0;
  if (p.inString) {
    if (p.escaped) {
      p.escaped = false;
    } else if (c == '\\') {
      p.escaped = true;
    } else if (c == '"') {
      p.inString = false;
    }
    if (p.inString && p.stringLength < sizeof p.lastString - 1 && !inArray) {
      p.lastString[p.stringLength++] = c;
    }
    (inArray ? s.elements : skeleton) += c;
    return 1;
  }
  if (inArray) {
    if (c == '"') {
      p.inString = true;
    } else if (c == '[' || c == '{') {
      ++p.arrayDepth;
    } else if ((c == ']' || c == '}') && p.arrayDepth > 0) {
      --p.arrayDepth;
    } else if (c == ']') {
      p.arrayDepth = -1;
      if (!ReadGroup(s, true) || !FinishArray(s)) return 0;
      skeleton += c;
      p.stack.pop_back();
      return 1;
    } else if (c == ',' && p.arrayDepth == 0 && s.elements.size() >= kGroupBytes) {
      return ReadGroup(s, false);
    }
    s.elements += c;
    return 1;
  }
  skeleton += c;
  if (c == '"') {
    p.inString = true;
    p.stringLength = 0;
    std::memset(p.lastString, 0, sizeof p.lastString);
  } else if (c == ':') {
    std::memcpy(p.key, p.lastString, sizeof p.key);
  } else if (c == ',') {
    std::memset(p.key, 0, sizeof p.key);
  } else if (c == '[' || c == '{') {
    if (c == '[' && RecordsArrayOpens(p.stack, p.key)) {
      s.job->arrays.push_back(skeleton.size() - 1);
      p.arrayDepth = 0;
    }
    Level level{c, {}};
    std::memcpy(level.key, p.key, sizeof level.key);
    p.stack.push_back(level);
    std::memset(p.key, 0, sizeof p.key);
  } else if (c == ']' || c == '}') {
    if (p.stack.empty()) return 0;
    p.stack.pop_back();
  }
  return 1;
}

}  // namespace

int StreamJobFile(const std::string& path, RecordParser parse, long long holdUpTo, StreamedJob* job) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  Stream s;
  s.parse = parse;
  s.holdUpTo = holdUpTo;
  s.job = job;
  s.elements.reserve(kGroupBytes + 4096);
  Place p;
  std::vector<char> buffer(kReadBytes);
  int ok = 1;
  for (std::size_t got; ok && (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
    for (std::size_t i = 0; ok && i < got; ++i) {
      // Inside a records array, the bytes between those that open, close or cut go in one run.
      if (p.arrayDepth >= 0 && !p.escaped) {
        const std::size_t from = i;
        while (i < got && !(p.inString ? InStringMark(buffer[i]) : ArrayMark(buffer[i]))) ++i;
        s.elements.append(buffer.data() + from, i - from);
        if (i == got) break;
      }
      ok = Follow(s, p, buffer[i]);
    }
  }
  ok = ok && !std::ferror(file) && p.arrayDepth < 0;
  std::fclose(file);
  return ok;
}

}  // namespace usipost::cli
