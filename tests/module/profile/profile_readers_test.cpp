// The seven value readers and the escape decoding, over small sections held in memory.
#include "module/profile/profile_readers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "module/profile/ini_file.h"

namespace usipost {
namespace {

// Section [M] made of `lines`, indexed as an export would index it.
struct Section {
  // The source keeps a pointer to this index, so the two must stay together: a copied Section
  // would still point at the index of the original.
  ProfileIndex index;
  ProfileSource source;
  explicit Section(const std::string& lines) {
    // With empty `lines` the section header is still there but holds no key, which is how the
    // tests below set up an absent key.
    const std::string text = "[M]\n" + lines + "\n";
    IndexProfileText(index, text.data(), static_cast<int>(text.size()), "M");
    source = {"test.ini", "M", &index};
  }
};

// The text is taken by value because DecodeEscapes rewrites its buffer in place. Returning through
// c_str() keeps only what precedes the first NUL, so a decoded byte 0 shortens the result as it
// would for a C string reader.
std::string Decoded(std::string text) {
  DecodeEscapes(text.data());
  return text.c_str();
}

// Codes after a backslash are decimal, not octal as in C: \65 is 'A', and 257 wraps to 257 - 256 =
// 1.
TEST(DecodeEscapes, DecodesEveryEscapeForm) {
  struct Case {
    const char* written;
    // The "\1234" case joins two literals because a C++ hex escape swallows every hex digit after
    // it: "\x7B4" would be read as one character.
    std::string expected;
  } const cases[] = {
      {"plain", "plain"},
      {"\\65\\66", "AB"},
      {"\\1234", std::string("\x7B") + "4"},   // three digits at most: byte 123, then "4"
      {"a\\0b", "a"},                          // a decoded byte 0 ends the text
      {"a\\256b", "a"},                        // 256 reduced to 8 bits is 0
      {"\\257", "\x01"},
      {"\\34x\\34", "\"x\""},
      {"C:\\data", "C:data"},                  // an unknown letter stands for itself
      {"C:\\temp", "C:\temp"},                 // but \t is a tab
      {"\\\\n", "\\n"},
      {"\\b\\f\\n\\r\\t", "\b\f\n\r\t"},
      {"\\\"", "\""},
      {"end\\", "end"},                        // a trailing backslash is dropped
      {"\\", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.written), c.expected) << c.written;
}

// Only a whole value equal to "coucou", in either case, counts as the sentinel; "COUCOUS" goes on
// to conversion and gives 0. Conversion takes the leading number and its base from the prefix (0x
// hexadecimal, 0 octal, so 010 is 8) and clamps to the int range. In the long value the 31
// characters kept are all zeros, hence 0 and not a number made from 123.
TEST(ReadProfileInt, AbsentEmptyAndSentinelGiveTheDefaultOtherTextIsConverted) {
  struct Case {
    const char* line;
    int expected;  // default 1
  } const cases[] = {
      {"", 1},                 {"Nincr=", 1},           {"Nincr=COUCOU", 1},
      {"Nincr=coucou", 1},     {"Nincr=CouCou", 1},     {"Nincr=COUCOUS", 0},
      {"Nincr=abc", 0},        {"Nincr=12mm", 12},      {"Nincr=-7", -7},
      {"Nincr=0x10", 16},      {"Nincr=0X1F", 31},      {"Nincr=010", 8},
      {"Nincr=99999999999", INT_MAX},                   {"Nincr=-99999999999", INT_MIN},
      {"Nincr=0xFFFFFFFF", INT_MAX},
      {"Nincr=\"5\"", 5},
      {"nincr = 3", 3},
      // The text is cut at 31 characters before it is converted.
      {"Nincr=0000000000000000000000000000000123", 0},
  };
  for (const Case& c : cases) {
    Section section(c.line);
    // No case expects -999, so a reader that left the output untouched would fail even where the
    // default is due.
    int value = -999;
    ReadProfileInt(section.source, "Nincr", 1, &value);
    EXPECT_EQ(value, c.expected) << c.line;
  }
}

// Overflow and underflow both count as range errors, so 1e-999 gives 5000 and not 0. Text with no
// number is no error and gives 0. The decimal mark is the point: "1,5" stops at the comma and
// gives 1.
TEST(ReadProfileReal, RangeErrorsGiveTheDefault) {
  struct Case {
    const char* line;
    double expected;  // default 5000
  } const cases[] = {
      {"", 5000.0},             {"Sini=", 5000.0},        {"Sini=coucou", 5000.0},
      {"Sini=1e999", 5000.0},   {"Sini=-1e999", 5000.0},  {"Sini=1e-999", 5000.0},
      {"Sini=abc", 0.0},        {"Sini=2.5mm", 2.5},      {"Sini=1,5", 1.0},
      {"Sini=-3e2", -300.0},    {"Sini= 12000 ", 12000.0},
  };
  for (const Case& c : cases) {
    Section section(c.line);
    double value = -1.0;
    ReadProfileReal(section.source, "Sini", 5000.0, &value);
    EXPECT_EQ(value, c.expected) << c.line;
  }
}

// Unlike the numeric readers, an empty value is a real value here and only an absent key brings in
// the default. The size includes the terminating NUL, so 20 bytes hold 19 characters.
TEST(ReadProfileString, FieldGetsTheDecodedTextCutToItsSize) {
  struct Case {
    const char* line;         // key Nszf
    const char* defaultText;
    int size;                 // field size
    std::string expected;
  } const cases[] = {
      {"", "\\r\\n", 15, "\r\n"},                              // the default is decoded too
      {"Nszf=", "\\r\\n", 15, ""},                               // empty value: empty string
      {"Nszf=;\\n", "", 15, ";\n"},
      {"Nszf=N%05d is a long format", "", 20, "N%05d is a long for"},  // 19 characters
      {"Nszf=COUCOU", "", 20, "COUCOU"},                          // no sentinel for strings
      {"Nszf=\\65\\66", "", 20, "AB"},
  };
  for (const Case& c : cases) {
    Section section(c.line);
    char field[64];
    // Junk keeps a leftover NUL from passing for the empty string or the terminator that the
    // reader has to write itself.
    std::fill(std::begin(field), std::end(field), 'x');
    ReadProfileString(section.source, "Nszf", c.defaultText, field, c.size);
    EXPECT_EQ(std::string(field), c.expected) << c.line;
  }
}

// Quotes are matched before escapes are decoded, so \34 can put a quote inside an item without
// ending it. The outer pair goes only when the value both starts and ends with a quote, which is
// why a trailing separator matters: "X","Y","Z" becomes X","Y","Z and the quoted parts are then
// the two commas. Items not found are set to empty, and a fourth is ignored.
TEST(ReadProfileQuotedList, ItemsAreTheQuotedTexts) {
  struct Case {
    const char* value;  // after "Xyzsz0="; nullptr for an absent key
    int size;           // bytes per item
    std::vector<std::string> expected;
  } const cases[] = {
      {"\"X\",\"Y\",\"Z\",", 15, {"X", "Y", "Z"}},
      {"\"X\" \"Y\";\"Z\";", 15, {"X", "Y", "Z"}},
      // The outer pair is removed before the scan: what was between the items becomes items.
      {"\"X\",\"Y\",\"Z\"", 15, {",", ",", ""}},
      {"\"X\",\"Y", 15, {"X", "Y", ""}},       // a missing closing quote keeps what was gathered
      {nullptr, 15, {"", "", ""}},
      {"", 15, {"", "", ""}},
      {"COUCOU", 15, {"", "", ""}},
      {"\"1\",\"2\",\"3\",\"4\",", 15, {"1", "2", "3"}},
      {"\"ABCDEF\",\"G\",", 4, {"ABC", "G", ""}},  // over-long items lose their tail
      {"\"\\34A\\34\",\"\\65\",", 15, {"\"A\"", "A", ""}},
      {"\"a\\\",\"b\",", 15, {"a", "b", ""}},     // a backslash before a quote: the quote ends it
      {"\" G1 \",\"\",\"G3\",", 15, {" G1 ", "", "G3"}},
  };
  for (const Case& c : cases) {
    // A null value writes no key at all, while "" writes the key with nothing after the equals
    // sign; both must give empty items.
    Section section(c.value ? std::string("Xyzsz0=") + c.value : std::string());
    char items[3][20];
    char* pointers[3] = {items[0], items[1], items[2]};
    for (auto& item : items) std::fill(std::begin(item), std::end(item), 'x');
    ReadProfileQuotedList(section.source, "Xyzsz0", pointers, 3, c.size);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(std::string(items[i]), c.expected[i])
          << (c.value ? c.value : "absent") << " item " << i;
    }
  }
}

// After a number exactly one character is skipped, whatever it is, and the next conversion ignores
// leading blanks. So "1, 2" works, but in "1 ,2" the space is the separator, ",2" is no number,
// and reading stops with 8 and 9 kept from the defaults. A value without a number keeps the
// defaults, where ReadProfileInt would give 0; a zero that was read is kept.
TEST(ReadProfileIntList, EachNumberIsFollowedByOneSeparator) {
  struct Case {
    const char* value;
    std::vector<int> expected;  // defaults 7, 8, 9
  } const cases[] = {
      {"1,2,3", {1, 2, 3}},     {"1 2 3", {1, 2, 3}},     {"1, 2, 3", {1, 2, 3}},
      {"1 ,2", {1, 8, 9}},      {"1,,3", {1, 8, 9}},      {"5", {5, 8, 9}},
      {"1,2,3,4", {1, 2, 3}},   {"0x10;010;-2", {16, 8, -2}},
      {"", {7, 8, 9}},          {"coucou", {7, 8, 9}},    {"abc", {7, 8, 9}},
      {"0,2,0", {0, 2, 0}},     {"99999999999,1", {INT_MAX, 1, 9}},
  };
  const int defaults[3] = {7, 8, 9};
  for (const Case& c : cases) {
    Section section(std::string("XyzIniW=") + c.value);
    int out[3] = {-1, -1, -1};
    ReadProfileIntList(section.source, "XyzIniW", defaults, out, 3);
    EXPECT_EQ(std::vector<int>(out, out + 3), c.expected) << c.value;
  }
}

// The comma separates here too, so "1,5" is the two numbers 1 and 5, not one and a half. An empty
// place does not skip an item: "1;;3" stops after 1, and the 3 is not used.
TEST(ReadProfileRealList, EachNumberIsFollowedByOneSeparator) {
  struct Case {
    const char* value;
    std::vector<double> expected;  // defaults 0, 0, 0.02
  } const cases[] = {
      {"1;2;3", {1, 2, 3}},            {"1;;3", {1, 0, 0.02}},    {"5", {5, 0, 0.02}},
      {"1.5,2e3,-0.25", {1.5, 2000, -0.25}},                      {"1,5", {1, 5, 0.02}},
      {"", {0, 0, 0.02}},              {"COUCOU", {0, 0, 0.02}},  {"x,1,2", {0, 0, 0.02}},
  };
  const double defaults[3] = {0, 0, 0.02};
  for (const Case& c : cases) {
    Section section(std::string("XyzIni=") + c.value);
    double out[3] = {-1, -1, -1};
    ReadProfileRealList(section.source, "XyzIni", defaults, out, 3);
    EXPECT_EQ(std::vector<double>(out, out + 3), c.expected) << c.value;
  }
}

TEST(ReadProfileRealList, TextBeyond127CharactersIsCutBeforeTheNumbersAreRead) {
  const std::string padded = "1," + std::string(124, ' ') + "2,3";  // "2" is character 127
  Section section("DimMachine=" + padded);
  const double defaults[3] = {-1, -1, -1};
  double out[3];
  ReadProfileRealList(section.source, "DimMachine", defaults, out, 3);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], 2.0);
  // The value runs to 129 characters: "1," and 124 blanks make 126, then "2,3". The cut drops
  // ",3", so the third number takes its default.
  EXPECT_EQ(out[2], -1.0);
}

// Reads HeadPcr with at most 30 lines after filling every line with junk.
struct Lines {
  // Starts at a value no test expects, so the reader has to store the count even when it is 0.
  int count = -1;
  char lines[30][256];
  // The Section is often a temporary. Everything is read here into the object's own arrays, so
  // nothing is needed from it afterwards.
  explicit Lines(const Section& section) {
    char* pointers[30];
    for (int i = 0; i < 30; ++i) {
      std::fill(std::begin(lines[i]), std::end(lines[i]), 'x');
      // Ends the junk, so a line the reader skipped would compare as 255 x's instead of running on
      // into the next line.
      lines[i][255] = '\0';
      pointers[i] = lines[i];
    }
    ReadProfileNumberedList(section.source, "HeadPcrNb", &count, 30, "HeadPcrSz", pointers, 256);
  }
};

// The range is half open: LineKeys(0, 3) writes keys 0, 1 and 2.
std::string LineKeys(int from, int to) {
  std::string text;
  for (int i = from; i < to; ++i) {
    text += "HeadPcrSz" + std::to_string(i) + "=L" + std::to_string(i) + "\n";
  }
  return text;
}

TEST(ReadProfileNumberedList, CountIsClampedToTheMaximumAndLinesBeyondStayEmpty) {
  // Keys 30 and 31 exist and the count asks for 45, yet the arrays have 30 places; the clamp is
  // what keeps the reader inside them.
  const Lines many(Section("HeadPcrNb=45\n" + LineKeys(0, 32)));
  EXPECT_EQ(many.count, 30);
  EXPECT_STREQ(many.lines[0], "L0");
  EXPECT_STREQ(many.lines[29], "L29");

  const Lines negative(Section("HeadPcrNb=-2\n" + LineKeys(0, 3)));
  EXPECT_EQ(negative.count, 0);
  EXPECT_STREQ(negative.lines[0], "");

  const Lines fewer(Section("HeadPcrNb=2\n" + LineKeys(0, 4)));
  EXPECT_EQ(fewer.count, 2);
  EXPECT_STREQ(fewer.lines[1], "L1");
  EXPECT_STREQ(fewer.lines[2], "");  // the key exists but lies beyond the count

  const Lines missing(Section("HeadPcrNb=3\nHeadPcrSz1=only\n"));
  EXPECT_EQ(missing.count, 3);
  EXPECT_STREQ(missing.lines[0], "");
  EXPECT_STREQ(missing.lines[1], "only");
  EXPECT_STREQ(missing.lines[2], "");

  const Lines absent(Section(""));
  EXPECT_EQ(absent.count, 0);
}

TEST(ReadProfileNumberedList, LinesAreDecodedAndCutAt255Characters) {
  const Lines lines(
      Section("HeadPcrNb=2\nHeadPcrSz0=\"%\\65\"\nHeadPcrSz1=" + std::string(300, 'y')));
  EXPECT_STREQ(lines.lines[0], "%A");
  EXPECT_EQ(std::string(lines.lines[1]), std::string(255, 'y'));
}

}  // namespace
}  // namespace usipost
