// The module's message table against the in-memory host's catalogue: the same host numbers, and
// every format (the host's, or the module's own for an unnumbered row) taking exactly the row's
// argument kinds.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "module/output/host_message_table.h"
#include "support/host_fixture.h"

namespace usipost::testing {
namespace {

// The conversion letters of a printf format, "%%" skipped.
std::string Conversions(const char* format) {
  std::string kinds;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0123456789.", *p) != nullptr) ++p;
    if (*p == '\0') break;
    kinds += *p;
  }
  return kinds;
}

// The kinds of a format's conversions as the table writes them: every real conversion as f.
std::string Kinds(const char* format) {
  std::string kinds = Conversions(format);
  for (char& k : kinds) k = std::strchr("eEgG", k) != nullptr ? 'f' : k;
  return kinds;
}

TEST(HostMessageTable, EveryRowTakesExactlyTheArgumentsOfItsFormat) {
  for (const HostMessage& m : kHostMessages) {
    if (IsHostNumbered(m.number)) {
      const char* format = reference_host::MessageFormat(m.number);
      ASSERT_NE(format, nullptr) << "message " << m.number;
      EXPECT_EQ(Conversions(format), m.kinds) << "message " << m.number << ": " << format;
      EXPECT_STREQ(TenoGetFormatMessage(m.number), format);
      EXPECT_EQ(m.text, nullptr) << "message " << m.number << " has the host's text";
      EXPECT_EQ(m.level, 1) << "message " << m.number;
    } else {
      ASSERT_NE(m.text, nullptr) << "module text " << m.number;
      EXPECT_EQ(Kinds(m.text), m.kinds) << "module text " << m.number << ": " << m.text;
      EXPECT_TRUE(m.level == 0 || m.level == 1) << "module text " << m.number;
    }
    // One name per argument, for the reference.
    const std::string names = m.arguments;
    const std::size_t count =
        names.empty() ? 0 : static_cast<std::size_t>(std::count(names.begin(), names.end(), ',')) + 1;
    EXPECT_EQ(count, std::strlen(m.kinds)) << "message " << m.number;
    EXPECT_GT(std::strlen(m.meaning), 0u) << "message " << m.number;
  }
}

TEST(HostMessageTable, HoldsEveryNumberOfTheCatalogueOnce) {
  std::set<int> table;
  std::set<int> texts;
  for (const HostMessage& m : kHostMessages) {
    std::set<int>& rows = IsHostNumbered(m.number) ? table : texts;
    EXPECT_TRUE(rows.insert(m.number).second) << "message " << m.number << " twice";
  }
  const std::vector<int> catalogue = reference_host::MessageNumbers();
  EXPECT_EQ(table, std::set<int>(catalogue.begin(), catalogue.end()));
  EXPECT_EQ(FindHostMessage(9), nullptr);
}

}  // namespace
}  // namespace usipost::testing
