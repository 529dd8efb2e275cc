// Reading and writing the tool file. The keys of a tool are the rows of the tool field table,
// plus its name, its copies and its profile steps; the writer emits the same keys, so a file
// written by `usipost tools export` reads back as the same records.
#include "cli/tooldb/tool_file.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <utility>

#include "cli/text/json_reader.h"
#include "cli/tooldb/tool_fields.h"
#include "cli/text/utf8.h"

namespace usipost::cli {
namespace {

// Life given to a copy whose entry has no "life" key, so large that no real cut length reaches it.
constexpr double kUnlimitedLife = 1e30;

// One tool while its JSON object is read. The record starts from EmptyTool, so a key the file
// leaves out stays zero and a copy it doesn't list keeps T and D at -1.
struct ToolReading {
  std::string name;
  TOutil record = EmptyTool();
  int copies = 0;  // copies read
};

// Points into the record of the ToolReading being filled, so the copy's values land in place; it
// lives only for one ReadObject call in ReadCopies.
struct CopyReading {
  TOutil* record;
  int index;
};

struct StepReading {
  ToolStep step{0, 0};
};

// Takes a kind by name or by number. A number is held only to the int32 range, not to the known
// kinds: 7 is stored as it is, and KindText writes it back as 7.
int ReadKind(JsonFile& file, JsonValue& value, TOutil& record) {
  if (IsJsonType(value, simdjson::ondemand::json_type::string)) {
    // The position is taken before the string is read, so that the message about an unknown name
    // can still point at the value.
    std::size_t at = OffsetOf(file, value);
    std::string name;
    if (!ReadString(file, value, &name)) return 0;
    for (const ToolKindName& k : kToolKindNames) {
      if (name == k.name) {
        record.kind = k.kind;
        return 1;
      }
    }
    return FailAt(file, at,
                  "unknown tool kind \"" + name + "\": flat, ball, vee, bull or a number");
  }
  long long kind = 0;
  if (!ReadInteger(file, value, INT32_MIN, INT32_MAX, &kind)) return 0;
  record.kind = static_cast<int>(kind);
  return 1;
}

template <std::size_t I>
int ReadMember(JsonFile& file, JsonValue& value, ToolReading& t) {
  constexpr const ToolField& f = kToolFields[I];
  // The kind is an Integer row too, so it must be picked out by its offset before the general
  // integer branch, which would refuse names such as "ball".
  if constexpr (f.offset == offsetof(TOutil, kind)) {
    return ReadKind(file, value, t.record);
  } else if constexpr (f.type == ToolFieldType::Integer) {
    long long v = 0;
    if (!ReadInteger(file, value, INT32_MIN, INT32_MAX, &v)) return 0;
    SetToolInteger(t.record, f, v);
  } else if constexpr (f.type == ToolFieldType::Real) {
    double v = 0;
    if (!ReadNumber(file, value, &v)) return 0;
    SetToolReal(t.record, f, v);
  } else {
    std::size_t at = OffsetOf(file, value);
    std::string v;
    if (!ReadString(file, value, &v)) return 0;
    // Exactly 64 bytes are accepted: the member needs no NUL, and ToolText stops at 64. Longer
    // text is refused here because SetToolText would cut it without a word.
    if (v.size() > 64) return FailAt(file, at, "at most 64 bytes fit in " + std::string(f.name));
    SetToolText(t.record, f, v);
  }
  return 1;
}

// The int32 bounds handed to ReadInteger are what keep the narrowing below from changing the
// value.
int ReadInt32(JsonFile& file, JsonValue& value, std::int32_t* out) {
  long long n = 0;
  if (!ReadInteger(file, value, INT32_MIN, INT32_MAX, &n)) return 0;
  *out = static_cast<std::int32_t>(n);
  return 1;
}

// Keys of one copy. Without "d" or "used" the copy keeps the -1 and 0 from EmptyTool; without
// "life" it keeps what ReadCopies put there beforehand.
const JsonField<CopyReading> kCopyFields[] = {
    {"t",
     [](JsonFile& f, JsonValue& v, CopyReading& c) {
       return ReadInt32(f, v, &c.record->copyT[c.index]);
     },
     true},
    {"d",
     [](JsonFile& f, JsonValue& v, CopyReading& c) {
       return ReadInt32(f, v, &c.record->copyD[c.index]);
     },
     false},
    {"life",
     [](JsonFile& f, JsonValue& v, CopyReading& c) {
       return ReadNumber(f, v, &c.record->copyLife[c.index]);
     },
     false},
    {"used",
     [](JsonFile& f, JsonValue& v, CopyReading& c) {
       return ReadNumber(f, v, &c.record->copyUsed[c.index]);
     },
     false},
};

const JsonField<StepReading> kStepFields[] = {
    {"depth", [](JsonFile& f, JsonValue& v, StepReading& s) { return ReadNumber(f, v, &s.step.z); },
     true},
    {"radius",
     [](JsonFile& f, JsonValue& v, StepReading& s) { return ReadNumber(f, v, &s.step.r); }, true},
};

// The limit of 127 leaves room for the closing NUL, and it counts bytes, so an accented letter in
// UTF-8 takes two.
int ReadName(JsonFile& file, JsonValue& value, ToolReading& t) {
  std::size_t at = OffsetOf(file, value);
  if (!ReadString(file, value, &t.name)) return 0;
  // The module asks for tools in a 128-byte buffer.
  if (t.name.empty() || t.name.size() > 127)
    return FailAt(file, at, "a tool name has 1 to 127 bytes");
  return 1;
}

// An entry's place in the array is its copy index, so the bound is checked before the index
// reaches the ten-element arrays.
int ReadCopies(JsonFile& file, JsonValue& value, ToolReading& t) {
  return ReadArray(file, value, "the tool copies", [&](JsonFile& f, JsonValue& v, std::size_t i) {
    if (i >= static_cast<std::size_t>(kToolCopies))
      return FailAtValue(f, v, "a tool has at most ten copies");
    CopyReading c{&t.record, static_cast<int>(i)};
    // Set before the object is read so that a "life" key overrides it; set afterwards, it would
    // wipe out the file's value.
    t.record.copyLife[i] = kUnlimitedLife;
    return ReadObject(f, v, kCopyFields, c, "a tool copy");
  });
}

int ReadSteps(JsonFile& file, JsonValue& value, ToolReading& t) {
  return ReadArray(file, value, "the profile steps", [&](JsonFile& f, JsonValue& v, std::size_t i) {
    if (i >= static_cast<std::size_t>(kToolSteps))
      return FailAtValue(f, v, "a tool has at most 20 steps");
    StepReading s;
    if (!ReadObject(f, v, kStepFields, s, "a profile step")) return 0;
    t.record.toolSteps[i] = s.step;
    // The count follows the last step read in full; an empty array leaves it at 0, and
    // ToolRadiusAtDepth then goes by the kind.
    t.record.toolStepCount = static_cast<int>(i) + 1;
    return 1;
  });
}

// Expands to one key per row of kToolFields plus the three added here, hence the + 3. A new row in
// that table is read, and written by ToolFileText, with no change to this function.
template <std::size_t... I>
constexpr auto MakeToolFields(std::index_sequence<I...>) {
  return std::array<JsonField<ToolReading>, kToolFieldCount + 3>{{
      {"name", ReadName, true},
      {kToolFields[I].name, ReadMember<I>, false}...,
      {"copies", ReadCopies, false},
      {"steps", ReadSteps, false},
  }};
}

const auto kToolKeys = MakeToolFields(std::make_index_sequence<kToolFieldCount>{});

struct ToolFileReading {
  std::vector<NamedTool>* tools;
};

const JsonField<ToolFileReading> kToolFileFields[] = {
    {"$schema",
     [](JsonFile& f, JsonValue& v, ToolFileReading&) {
       std::string ignored;
       return ReadString(f, v, &ignored);
     },
     false},
    {"tools",
     [](JsonFile& f, JsonValue& v, ToolFileReading& r) {
       return ReadArray(f, v, "the tools", [&](JsonFile& ff, JsonValue& vv, std::size_t) {
         std::size_t at = OffsetOf(ff, vv);
         ToolReading t;
         if (!ReadObject(ff, vv, kToolKeys.data(), kToolKeys.size(), t, "a tool")) return 0;
         // Compares with everything already in the caller's vector, which is not cleared first, so
         // a name from an earlier read into the same vector counts as a duplicate too.
         for (const NamedTool& other : *r.tools) {
           if (other.first == t.name) return FailAt(ff, at, "tool " + t.name + " given twice");
         }
         r.tools->emplace_back(t.name, t.record);
         return 1;
       });
     },
     true},
};

// Shared end of both public readers. Tools are appended as they are read, so after a 0 the vector
// may hold those that came before the fault.
int ReadTools(JsonFile& file, std::vector<NamedTool>* tools, std::string* error) {
  ToolFileReading reading{tools};
  if (ReadRootObject(file, kToolFileFields, reading, "the tool file")) return 1;
  *error = JsonErrorText(file);
  return 0;
}

// The reverse of ReadKind, as finished JSON: 3 gives "vee" with its quotes, an unnamed kind its
// bare number.
std::string KindText(int kind) {
  for (const ToolKindName& k : kToolKindNames) {
    if (k.kind == kind) return JsonString(k.name);
  }
  return std::to_string(kind);
}

}  // namespace

int ReadToolFile(const std::string& path, std::vector<NamedTool>* tools, std::string* error) {
  JsonFile file;
  if (!OpenJsonFileOrSay(file, path, error)) return 0;
  return ReadTools(file, tools, error);
}

int ReadToolText(std::string_view text, const std::string& label, std::vector<NamedTool>* tools,
                 std::string* error) {
  JsonFile file;
  if (!OpenJsonText(file, text, label)) {
    *error = JsonErrorText(file);
    return 0;
  }
  return ReadTools(file, tools, error);
}

std::string JsonNumber(double v) {
  char buffer[32];
  // Without a precision, to_chars picks the shortest form that reads back exactly, at most 24
  // characters for a double. It writes no NUL, so the length comes from result.ptr.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, result.ptr);
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    char escape[8];
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b < 0x20 || b == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\u%04x", b);
      out += escape;
    } else if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (std::size_t n = Utf8SequenceLength(text, i)) {
      out.append(text.substr(i, n));
      // The loop's own ++i steps over the last byte of the sequence.
      i += n - 1;
    } else {
      std::snprintf(escape, sizeof escape, "\\u%04x", b);  // a Latin-1 byte
      out += escape;
    }
  }
  return out + "\"";
}

std::string ToolFileText(const std::vector<NamedTool>& tools) {
  std::string out = "{\n  \"tools\": [";
  for (std::size_t n = 0; n < tools.size(); ++n) {
    const TOutil& t = tools[n].second;
    out += n ? ",\n    {\n" : "\n    {\n";
    out += "      \"name\": " + JsonString(tools[n].first);
    for (const ToolField& f : kToolFields) {
      out += ",\n      \"" + std::string(f.name) + "\": ";
      if (f.offset == offsetof(TOutil, kind)) {
        out += KindText(t.kind);
      } else if (f.type == ToolFieldType::Integer) {
        out += std::to_string(ToolInteger(t, f));
      } else if (f.type == ToolFieldType::Real) {
        out += JsonNumber(ToolReal(t, f));
      } else {
        out += JsonString(ToolText(t, f));
      }
    }
    // Copies after the last one in use are left out, but gaps before it are written, since
    // position is the copy index. With copies 0 and 2 in use, three entries appear and the middle
    // one has "t": -1, which reads back as unused.
    int lastCopy = -1;
    for (int i = 0; i < kToolCopies; ++i) {
      if (t.copyT[i] >= 0) lastCopy = i;
    }
    out += ",\n      \"copies\": [";
    for (int i = 0; i <= lastCopy; ++i) {
      out += std::string(i ? "," : "") + "\n        {\"t\": " + std::to_string(t.copyT[i]) +
             ", \"d\": " + std::to_string(t.copyD[i]) + ", \"life\": " + JsonNumber(t.copyLife[i]) +
             ", \"used\": " + JsonNumber(t.copyUsed[i]) + "}";
    }
    out += lastCopy >= 0 ? "\n      ]" : "]";
    // The count comes from the record and bounds the index into toolSteps, so it is clamped: -3
    // gives no steps, 25 gives 20.
    int steps = t.toolStepCount < 0            ? 0
                : t.toolStepCount > kToolSteps ? kToolSteps
                                               : t.toolStepCount;
    out += ",\n      \"steps\": [";
    for (int i = 0; i < steps; ++i) {
      out += std::string(i ? "," : "") + "\n        {\"depth\": " + JsonNumber(t.toolSteps[i].z) +
             ", \"radius\": " + JsonNumber(t.toolSteps[i].r) + "}";
    }
    out += steps > 0 ? "\n      ]\n    }" : "]\n    }";
  }
  out += tools.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

}  // namespace usipost::cli
