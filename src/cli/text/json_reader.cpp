// The JSON reader's checks and typed readers. Before simdjson walks a file, one left-to-right
// pass checks what simdjson reports without a place (unclosed strings and brackets, control
// characters, text that is not UTF-8, text after the object); simdjson's own errors during the
// walk are placed where its document stands.
#include "cli/text/json_reader.h"
#include "cli/text/edit_distance.h"
#include "cli/text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <vector>

namespace usipost::cli {
namespace {

using simdjson::ondemand::json_type;

// Just the four whitespace characters JSON allows; std::isspace would also let vertical tab and
// form feed through.
bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string Where(std::string_view text, std::size_t offset) {
  TextPosition p = PositionOfOffset(text, offset);
  return "line " + std::to_string(p.line) + ", column " + std::to_string(p.column);
}

// The checks simdjson cannot place: strings, characters, brackets and what follows the object.
int CheckJsonText(JsonFile& file, std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && IsJsonSpace(t[i])) ++i;
  if (i == t.size()) return FailAt(file, 0, "the file is empty; a JSON object {...} was expected");
  if (t[i] != '{') return FailAt(file, i, "a JSON object {...} was expected here");
  // Used as a stack: a closing bracket must match the last entry, and the bottom entry is the root
  // '{'.
  std::vector<std::size_t> open;  // offsets of the brackets not yet closed
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c == '"') {
      std::size_t start = i;
      for (++i; i < t.size() && t[i] != '"'; ++i) {
        unsigned char b = static_cast<unsigned char>(t[i]);
        if (t[i] == '\\') {
          // Steps over the escaped character, so that \" does not end the text. Whether the escape
          // itself is valid is left to simdjson.
          ++i;
        } else if (b < 0x20) {
          return FailAt(file, i, "control character in a text; write it as an escape such as \\n");
        } else if (b >= 0x80) {
          std::size_t n = Utf8SequenceLength(t, i);
          if (n == 0) return FailAt(file, i, "this byte is not UTF-8 text");
          // The loop's own ++i takes the last byte of the sequence: for three bytes, 2 are added
          // here and 1 there.
          i += n - 1;
        }
      }
      // A backslash as the very last byte moves i one past the size, so the test has to be >= and
      // not ==.
      if (i >= t.size()) return FailAt(file, start, "this text is never closed by a quote");
    } else if (c == '{' || c == '[') {
      open.push_back(i);
    } else if (c == '}' || c == ']') {
      if (open.empty()) return FailAt(file, i, std::string("unexpected '") + c + "'");
      char opener = t[open.back()];
      // True for the two mismatches, '{' with ']' and '[' with '}'. Both brackets are known to be
      // one of their pair here, so comparing one side of each is enough.
      if ((opener == '{') != (c == '}')) {
        return FailAt(
            file, i,
            std::string("'") + c + "' closes the '" + opener + "' at " + Where(t, open.back()));
      }
      open.pop_back();
      // The root object has just closed, so only whitespace may follow. This is the one way the
      // check succeeds.
      if (open.empty()) {
        std::size_t k = i + 1;
        while (k < t.size() && IsJsonSpace(t[k])) ++k;
        if (k < t.size()) return FailAt(file, k, "unexpected text after the end of the object");
        return 1;
      }
    } else if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20) {
      if (!IsJsonSpace(c)) return FailAt(file, i, "unexpected character outside a text");
    }
  }
  // `open` cannot be empty here: the first character pushed the root '{', and the loop returns as
  // soon as the stack empties. The innermost open bracket is the one reported.
  return FailAt(file, open.back(),
                std::string("this '") + t[open.back()] + "' is never closed (the file ends first)");
}

// Shared end of both open functions; file.text must be filled first. The document keeps pointing
// into file.text and file.parser, so neither may be replaced while values are being read.
int StartDocument(JsonFile& file) {
  std::string_view t(file.text.data(), file.text.size());
  if (t.size() >= 3 && t.substr(0, 3) == "\xEF\xBB\xBF") {
    // A byte order mark: blanked in place, so offsets still match the file.
    for (int k = 0; k < 3; ++k) file.text.data()[k] = ' ';
  }
  // `t` views the same buffer, so the check already sees a blanked byte order mark as leading
  // spaces. It runs before simdjson so that its more exact place is the one recorded.
  if (!CheckJsonText(file, t)) return 0;
  if (auto e = file.parser.iterate(file.text).get(file.document)) return FailParse(file, e);
  return 1;
}

const char* ParseErrorText(simdjson::error_code code) {
  switch (code) {
    case simdjson::TAPE_ERROR:
      return "the JSON is broken here: a comma, colon, key or value is missing or one too many";
    case simdjson::INCORRECT_TYPE:
      return "a value of another type was expected here";
    case simdjson::NUMBER_ERROR:
      return "this is not a number that JSON can hold";
    case simdjson::NUMBER_OUT_OF_RANGE:
      return "this number is out of range";
    case simdjson::STRING_ERROR:
      return "bad escape in a text";
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR:
      return "unknown word; true, false or null was expected";
    case simdjson::DEPTH_ERROR:
      return "the JSON is nested too deeply";
    default:
      return simdjson::error_message(code);
  }
}

// A value's text as it stands in the file, cut for a message.
std::string ExcerptOf(std::string_view raw) {
  while (!raw.empty() && IsJsonSpace(raw.back())) raw.remove_suffix(1);
  // The limit counts bytes, so a long value cannot flood the message.
  if (raw.size() > 24) return std::string(raw.substr(0, 24)) + "...";
  return std::string(raw);
}

// The raw token may carry the whitespace that follows it, which ExcerptOf trims. For an object or
// array it is just the opening bracket.
std::string Excerpt(JsonValue& value) { return ExcerptOf(value.raw_json_token()); }

}  // namespace

TextPosition PositionOfOffset(std::string_view text, std::size_t offset) {
  TextPosition p{1, 1};
  offset = std::min(offset, text.size());
  for (std::size_t i = 0; i < offset; ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == '\n') {
      ++p.line;
      p.column = 1;
    } else if ((b & 0xC0) != 0x80) {
      ++p.column;  // continuation bytes belong to the character before
    }
  }
  return p;
}

int OpenJsonFile(JsonFile& file, const std::string& path) {
  file.path = path;
  if (auto e = simdjson::padded_string::load(path).get(file.text)) {
    // Set directly, as there is no text to point into; with a fresh JsonFile, offset 0 is shown as
    // 1:1.
    file.error = {true, 0, e == simdjson::IO_ERROR ? "cannot be read" : simdjson::error_message(e)};
    return 0;
  }
  return StartDocument(file);
}

int OpenJsonText(JsonFile& file, std::string_view text, const std::string& label) {
  file.path = label;
  // padded_string copies the text and adds the padding simdjson needs, so the caller's buffer may
  // go away afterwards.
  file.text = simdjson::padded_string(text);
  return StartDocument(file);
}

std::string JsonErrorText(const JsonFile& file) {
  TextPosition p =
      PositionOfOffset(std::string_view(file.text.data(), file.text.size()), file.error.offset);
  return file.path + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " +
         file.error.message;
}

int OpenJsonFileOrSay(JsonFile& file, const std::string& path, std::string* error) {
  // Opened only to learn the system's reason through errno; simdjson's load would give no more
  // than a general I/O error. `*error` is written on failure only.
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    *error = path + ": " + std::strerror(errno);
    return 0;
  }
  if (OpenJsonFile(file, path)) return 1;
  *error = JsonErrorText(file);
  return 0;
}

int FailAt(JsonFile& file, std::size_t offset, const std::string& message) {
  // Keeping the first error lets callers further out report failure again without hiding the
  // precise place found deeper in. The constant 0 lets a reader fail with a single return
  // statement.
  if (!file.error.set) file.error = {true, offset, message};
  return 0;
}

int FailAtValue(JsonFile& file, JsonValue& value, const std::string& message) {
  return FailAt(file, OffsetOf(file, value), message);
}

int FailParse(JsonFile& file, simdjson::error_code code) {
  const char* at = nullptr;
  // The end of the file stands in when simdjson can give no current location.
  std::size_t offset = file.text.size();
  if (!file.document.current_location().get(at) && at != nullptr) {
    offset = static_cast<std::size_t>(at - file.text.data());
  }
  return FailAt(file, offset, ParseErrorText(code));
}

bool IsJsonType(JsonValue& value, json_type type) {
  json_type actual;
  // get() returns an error code, zero on success, so `actual` is compared only once it has been
  // set.
  return !value.type().get(actual) && actual == type;
}

std::size_t OffsetOf(JsonFile& file, JsonValue& value) {
  // Valid only for a value of this file's own document, since both pointers must lie in the same
  // buffer.
  return static_cast<std::size_t>(value.raw_json_token().data() - file.text.data());
}

int ReadNumber(JsonFile& file, JsonValue& value, double* out) {
  // Checking the type first gives a quoted "5" the message about the expected type, not one about
  // a malformed number.
  if (!IsJsonType(value, json_type::number)) {
    return FailAtValue(file, value, "expected a number, found " + Excerpt(value));
  }
  const std::string_view raw = value.raw_json_token();  // for the message, made only on a fault
  // `*out` is passed straight to the parser, so callers may rely on it only when 1 is returned.
  if (value.get_double().get(*out) || !std::isfinite(*out)) {
    return FailAtValue(file, value, "not a number that fits a double: " + ExcerptOf(raw));
  }
  return 1;
}

int ReadInteger(JsonFile& file, JsonValue& value, long long min, long long max, long long* out) {
  std::string text = Excerpt(value);
  std::int64_t v = 0;
  // A number such as 2.5, or one too large for 64 bits, has the right JSON type but fails in
  // get_int64 and gets the same message.
  if (!IsJsonType(value, json_type::number) || value.get_int64().get(v)) {
    return FailAtValue(file, value, "expected a whole number, found " + text);
  }
  // Both limits are allowed values; `*out` stays untouched unless the number lies within them.
  if (v < min || v > max) {
    return FailAtValue(
        file, value,
        text + " is out of range: " + std::to_string(min) + " to " + std::to_string(max));
  }
  *out = v;
  return 1;
}

int ReadString(JsonFile& file, JsonValue& value, std::string* out) {
  if (!IsJsonType(value, json_type::string)) {
    return FailAtValue(file, value, "expected a text in quotes, found " + Excerpt(value));
  }
  // Taken before get_string so that the fault below is placed at the opening quote.
  std::size_t at = OffsetOf(file, value);
  std::string_view text;
  if (auto e = value.get_string().get(text)) return FailParse(file, e);
  if (text.find('\0') != std::string_view::npos) {
    return FailAt(file, at, "a text may not hold the character \\u0000");
  }
  // The unescaped view lives in the parser's own buffer, so it is copied out for the caller to
  // keep.
  out->assign(text);
  return 1;
}

int ReadPoint(JsonFile& file, JsonValue& value, double out[3]) {
  std::size_t at = OffsetOf(file, value);
  std::size_t count = 0;
  int ok =
      ReadArray(file, value, "a point [x, y, z]", [&](JsonFile& f, JsonValue& v, std::size_t i) {
        // Must come before the read, which would otherwise write past out[2]. For [1, 2, 3, 4] the
        // error stands at the 4.
        if (i >= 3) return FailAtValue(f, v, "a point has three numbers [x, y, z]");
        ++count;
        return ReadNumber(f, v, &out[i]);
      });
  // Too few numbers show only after the walk, so [1, 2] is reported at its opening bracket. By
  // then out[0] and out[1] have been written.
  if (ok && count != 3) return FailAt(file, at, "a point has three numbers [x, y, z]");
  return ok;
}

std::string NearestKey(std::string_view key, const char* const* names, std::size_t count) {
  std::string best;
  // One more than the largest distance accepted. A key of 4 characters gives 3, so up to 2 edits
  // pass; one of 12 gives 5, so up to 4 pass.
  std::size_t bestDistance = std::max<std::size_t>(2, key.size() / 3) + 1;
  for (std::size_t n = 0; n < count; ++n) {
    const std::string_view name = names[n];
    const std::size_t distance = static_cast<std::size_t>(EditDistance(key, name));
    // Strictly less, so that among equally near names the first in the table wins.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = name;
    }
  }
  return best;
}

}  // namespace usipost::cli
