// Reading the command's JSON files (jobs, tools) with simdjson's on-demand parser, so that every
// fault is reported at its place as "FILE:LINE:COLUMN: what is wrong". Objects are read through
// a table of fields per kind of object; typed readers check each value where it stands.
#pragma once

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace usipost::cli {

using JsonValue = simdjson::ondemand::value;

struct JsonError {
  bool set = false;        // an error has been met
  std::size_t offset = 0;  // byte offset in the file where it stands
  std::string message;     // what is wrong there
};

// A JSON file being read: its text, the parser and the document, and the first error met.
struct JsonFile {
  std::string path;              // as given, for messages
  simdjson::padded_string text;  // the whole file
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document document;
  JsonError error;  // the first error; later ones are ignored
};

// Line and column of a byte offset, both from 1; the column counts characters, not bytes.
struct TextPosition {
  int line;
  int column;
};
TextPosition PositionOfOffset(std::string_view text, std::size_t offset);

// Loads the file (or the text), checks its strings, characters and brackets, and starts the
// document. 0 with `file.error` set when it is not a JSON object.
int OpenJsonFile(JsonFile& file, const std::string& path);
int OpenJsonText(JsonFile& file, std::string_view text, const std::string& label);

// "PATH:LINE:COLUMN: message" for the error met.
std::string JsonErrorText(const JsonFile& file);

// OpenJsonFile with the error as text: "PATH: No such file or directory" for a file that cannot
// be opened, else JsonErrorText.
int OpenJsonFileOrSay(JsonFile& file, const std::string& path, std::string* error);

// Each records the first error and returns 0.
int FailAt(JsonFile& file, std::size_t offset, const std::string& message);
int FailAtValue(JsonFile& file, JsonValue& value, const std::string& message);
int FailParse(JsonFile& file, simdjson::error_code code);

// True when the value is of that JSON type (false for a value that is no JSON at all).
bool IsJsonType(JsonValue& value, simdjson::ondemand::json_type type);

// Byte offset of the value's first character.
std::size_t OffsetOf(JsonFile& file, JsonValue& value);

// Typed readers: 1 with the value stored, else 0 with the error at the value.
int ReadNumber(JsonFile& file, JsonValue& value, double* out);
int ReadInteger(JsonFile& file, JsonValue& value, long long min, long long max, long long* out);
int ReadString(JsonFile& file, JsonValue& value, std::string* out);
int ReadPoint(JsonFile& file, JsonValue& value, double out[3]);  // [x, y, z]

// One key of an object kind: how its value is read into the target.
template <typename Target>
struct JsonField {
  const char* name;  // the key
  int (*read)(JsonFile& file, JsonValue& value, Target& target);
  bool required;  // the object must have it
};

// Nearest key of the table to an unknown one (for "did you mean"), or "" when none is close.
std::string NearestKey(std::string_view key, const char* const* names, std::size_t count);

// Reads an object through its field table, keys in any order. A key outside the table, a key
// given twice or a required key missing is an error; "comment" is allowed and skipped anywhere.
template <typename Target>
int ReadObject(JsonFile& file, JsonValue& value, const JsonField<Target>* fields, std::size_t n,
               Target& target, const char* kind) {
  constexpr std::size_t kMaxFields = 64;
  if (n > kMaxFields) return FailAtValue(file, value, "too many keys in the table");
  std::size_t start = OffsetOf(file, value);
  simdjson::ondemand::object object;
  if (!IsJsonType(value, simdjson::ondemand::json_type::object)) {
    return FailAtValue(file, value, std::string("expected ") + kind + " (a JSON object)");
  }
  if (auto e = value.get_object().get(object)) return FailParse(file, e);
  std::uint64_t seen = 0;
  for (auto member : object) {
    simdjson::ondemand::field field;
    if (auto e = std::move(member).get(field)) return FailParse(file, e);
    std::size_t keyOffset = static_cast<std::size_t>(field.key().raw() - file.text.data()) - 1;
    std::string_view key;
    if (auto e = field.unescaped_key().get(key)) return FailParse(file, e);
    if (key == "comment") continue;
    std::size_t i = 0;
    while (i < n && key != fields[i].name) ++i;
    if (i == n) {
      const char* names[kMaxFields];
      for (std::size_t k = 0; k < n; ++k) names[k] = fields[k].name;
      std::string nearest = NearestKey(key, names, n);
      std::string text = "unknown key \"" + std::string(key) + "\" in " + kind;
      if (!nearest.empty()) text += "; did you mean \"" + nearest + "\"?";
      return FailAt(file, keyOffset, text);
    }
    if (seen & (std::uint64_t{1} << i)) {
      return FailAt(file, keyOffset, "key \"" + std::string(key) + "\" given twice in " + kind);
    }
    seen |= std::uint64_t{1} << i;
    if (!fields[i].read(file, field.value(), target)) return 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (fields[i].required && !(seen & (std::uint64_t{1} << i))) {
      return FailAt(file, start, std::string(kind) + " needs the key \"" + fields[i].name + "\"");
    }
  }
  return 1;
}

template <typename Target, std::size_t N>
int ReadObject(JsonFile& file, JsonValue& value, const JsonField<Target> (&fields)[N],
               Target& target, const char* kind) {
  return ReadObject(file, value, fields, N, target, kind);
}

// Calls each(file, element, index) for every element of an array, in order.
template <typename Each>
int ReadArray(JsonFile& file, JsonValue& value, const char* kind, Each&& each) {
  simdjson::ondemand::array array;
  if (!IsJsonType(value, simdjson::ondemand::json_type::array)) {
    return FailAtValue(file, value, std::string("expected ") + kind + " (a JSON array)");
  }
  if (auto e = value.get_array().get(array)) return FailParse(file, e);
  std::size_t index = 0;
  for (auto element : array) {
    JsonValue item;
    if (auto e = std::move(element).get(item)) return FailParse(file, e);
    if (!each(file, item, index)) return 0;
    ++index;
  }
  return 1;
}

// Reads the document's root object through its field table.
template <typename Target>
int ReadRootObject(JsonFile& file, const JsonField<Target>* fields, std::size_t n, Target& target,
                   const char* kind) {
  JsonValue root;
  if (auto e = file.document.get_value().get(root)) return FailParse(file, e);
  return ReadObject(file, root, fields, n, target, kind);
}

template <typename Target, std::size_t N>
int ReadRootObject(JsonFile& file, const JsonField<Target> (&fields)[N], Target& target,
                   const char* kind) {
  return ReadRootObject(file, fields, N, target, kind);
}

}  // namespace usipost::cli
