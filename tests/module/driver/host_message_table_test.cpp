// The module's host message table against the in-memory host's catalogue: the same numbers, and
// every format taking exactly the row's argument kinds.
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

TEST(HostMessageTable, EveryRowTakesExactlyTheArgumentsOfTheCataloguesFormat) {
  for (const HostMessage& m : kHostMessages) {
    const char* format = reference_host::MessageFormat(m.number);
    ASSERT_NE(format, nullptr) << "message " << m.number;
    EXPECT_EQ(Conversions(format), m.kinds) << "message " << m.number << ": " << format;
    EXPECT_STREQ(TenoGetFormatMessage(m.number), format);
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
  for (const HostMessage& m : kHostMessages) {
    EXPECT_TRUE(table.insert(m.number).second) << "message " << m.number << " twice";
  }
  const std::vector<int> catalogue = reference_host::MessageNumbers();
  EXPECT_EQ(table, std::set<int>(catalogue.begin(), catalogue.end()));
  EXPECT_EQ(FindHostMessage(9), nullptr);
}

}  // namespace
}  // namespace usipost::testing
