// The profile file reader: how a section's lines become key values, and what is delivered for
// absent keys, long values and count keys.
#include "module/profile/ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/profile_file.h"

namespace usipost {
namespace {

using testing::ProfileFile;

// The text delivered for `key` from `[M]` of `file`, or "<absent>" when the key is absent.
std::string ValueIn(const std::string& file, const char* key, int size = 256) {
  ProfileIndex index;
  IndexProfileText(index, file.data(), static_cast<int>(file.size()), "M");
  char buffer[256];
  GetProfileText(&index, key, "<absent>", buffer, size);
  return buffer;
}

struct ValueCase {
  const char* line;      // one line of section [M]
  const char* key;       // key asked for
  const char* expected;  // delivered text
};

TEST(IniFile, ValueIsTheTrimmedTextAfterTheFirstEquals) {
  const ValueCase cases[] = {
      {"Nmin=5", "Nmin", "5"},
      {"  Nmin  =  5 mm \t", "Nmin", "5 mm"},        // blanks around key and value
      {"NMIN=5", "nmin", "5"},                        // key names ignore letter case
      {"Nszf=N%d=x", "Nszf", "N%d=x"},                // only the first "=" splits
      {"Nszf=", "Nszf", ""},                          // empty value: empty text, not the default
      {"Nszf=a ; b", "Nszf", "a ; b"},                // no inline comments
      {"Xyzsz0=\"X\"", "Xyzsz0", "X"},                // one enclosing pair of double quotes
      {"Xyzsz0='X'", "Xyzsz0", "X"},                  // or of single quotes
      {"Xyzsz0=\"X\",\"Y\"", "Xyzsz0", "X\",\"Y"},    // first and last quote form the pair
      {"Xyzsz0=\"\"X\"\"", "Xyzsz0", "\"X\""},        // only one pair goes
      {"Xyzsz0=\"X'", "Xyzsz0", "\"X'"},              // quotes that do not match stay
      {"Xyzsz0=\"", "Xyzsz0", "\""},                  // a lone quote stays
      {"Xyzsz0=\" X \"", "Xyzsz0", " X "},            // blanks inside the quotes stay
      {"Hsz0=\xE9t\xE9", "Hsz0", "\xE9t\xE9"},        // Latin-1 bytes kept as they are
      {"Nmin", "Nmin", "<absent>"},                   // a line without "=" holds no key
      {"=5", "", "<absent>"},                         // nor does one without a name
      {";Nmin=5", "Nmin", "<absent>"},                // comment line
      {"  ; Nmin=5", "Nmin", "<absent>"},             // comment after blanks
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(ValueIn(std::string("[M]\n") + c.line + "\n", c.key), c.expected) << c.line;
  }
}

TEST(IniFile, SectionsAreMatchedWithoutCaseAndOnlyTheNamedOneIsRead) {
  const std::string file =
      "Nmin=1\n"            // before any section: belongs to none
      "[Other]\nNmin=2\nNincr=7\n"
      "[ m ]\nNmin=3\n"     // the section asked for, blanks and case aside
      "[Next]\nNrep=4\n";
  EXPECT_EQ(ValueIn(file, "Nmin"), "3");
  EXPECT_EQ(ValueIn(file, "Nincr"), "<absent>");
  EXPECT_EQ(ValueIn(file, "Nrep"), "<absent>");
}

TEST(IniFile, TheFirstOfDuplicateKeysAndSectionsWins) {
  const std::string file = "[M]\nNmin=1\nnmin=2\nNincr=5\n[M]\nNmin=3\nNrep=4\n";
  EXPECT_EQ(ValueIn(file, "Nmin"), "1");
  EXPECT_EQ(ValueIn(file, "Nincr"), "5");
  EXPECT_EQ(ValueIn(file, "Nrep"), "<absent>");
}

TEST(IniFile, TextIsCutAtTheBufferSizeMinusOne) {
  EXPECT_EQ(ValueIn("[M]\nK=abcdefghij\n", "K", 5), "abcd");
  EXPECT_EQ(ValueIn("[M]\nK=abcd\n", "K", 5), "abcd");
  EXPECT_EQ(ValueIn("[M]\n", "K", 4), "<ab");  // the default text is cut the same way
  EXPECT_EQ(ValueIn("[M]\nK=abc\n", "K", 1), "");
}

TEST(IniFile, ManyKeysAreAllFound) {
  std::string file = "[M]\n";
  for (int i = 0; i < 1500; ++i) {
    file += "Key" + std::to_string(i) + "=" + std::to_string(i * 3) + "\n";
  }
  ProfileIndex index;
  ASSERT_EQ(IndexProfileText(index, file.data(), static_cast<int>(file.size()), "M"),
            ProfileLoad::Loaded);
  for (int i = 0; i < 1500; ++i) {
    const std::string key = "KEY" + std::to_string(i);
    ASSERT_EQ(GetProfileCount(&index, key.c_str(), -1), i * 3) << key;
  }
  EXPECT_EQ(FindProfileEntry(&index, "Key1500"), nullptr);
}

TEST(IniFile, CountKeyIsTheLeadingDecimalInteger) {
  struct Case {
    const char* value;  // text after "HeadPcrNb="
    int expected;       // count delivered (default 99)
  } const cases[] = {
      {"12", 12},   {"-2", -2},  {"+3", 3},  {"12 lines", 12},
      {"0x10", 0},  // decimal only: "0x10" starts with the integer 0
      {"010", 10},  {"abc", 0},  {"", 0},   {"\"7\"", 7},
      {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    const std::string file = std::string("[M]\nHeadPcrNb=") + c.value + "\n";
    ProfileIndex index;
    IndexProfileText(index, file.data(), static_cast<int>(file.size()), "M");
    EXPECT_EQ(GetProfileCount(&index, "HeadPcrNb", 99), c.expected) << c.value;
  }
  ProfileIndex index;
  IndexProfileText(index, "[M]\n", 4, "M");
  EXPECT_EQ(GetProfileCount(&index, "HeadPcrNb", 99), 99);
}

TEST(IniFile, WindowsFilesWithCrLfAndByteOrderMarkRead) {
  ProfileFile file("\xEF\xBB\xBF[M]\r\nNmin=5\r\nNszf=\"N%d\"\r\n; note\r\nNincr = 2 \r\nNrep=3");
  ProfileIndex index;
  ASSERT_EQ(LoadProfileIndex(index, file.c_str(), "M"), ProfileLoad::Loaded);
  char buffer[32];
  GetProfileText(&index, "Nmin", "", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "5");
  GetProfileText(&index, "Nszf", "", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "N%d");
  EXPECT_EQ(GetProfileCount(&index, "Nincr", 0), 2);
  EXPECT_EQ(GetProfileCount(&index, "Nrep", 0), 3);  // last line without a line end
}

TEST(IniFile, MissingFileOrSectionMeansEveryKeyIsAbsent) {
  ProfileFile file("[Other]\nNmin=5\n");
  ProfileIndex index;
  EXPECT_EQ(LoadProfileIndex(index, file.c_str(), "M"), ProfileLoad::Missing);
  EXPECT_EQ(LoadProfileIndex(index, "/nonexistent/usipost.ini", "M"), ProfileLoad::Missing);
  EXPECT_EQ(LoadProfileIndex(index, nullptr, "M"), ProfileLoad::Missing);
  char buffer[8];
  EXPECT_EQ(GetProfileText(&index, "Nmin", "dflt", buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_EQ(GetProfileCount(nullptr, "Nmin", 7), 7);
}

TEST(IniFile, ReadsTheFileAsItWasWhenLoaded) {
  ProfileFile file = ProfileFile::Section("Nmin=5\n", "M");
  ProfileIndex index;
  ASSERT_EQ(LoadProfileIndex(index, file.c_str(), "M"), ProfileLoad::Loaded);
  file.Rewrite("[M]\nNmin=9\n");
  EXPECT_EQ(GetProfileCount(&index, "Nmin", 0), 5);
}

}  // namespace
}  // namespace usipost
