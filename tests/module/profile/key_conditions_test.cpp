// The key conditions: every condition has its row, and the keys a row names as deciding it exist,
// since the profile check looks them up to show their values.
#include <gtest/gtest.h>

#include "module/profile/key_conditions.h"
#include "module/profile/key_tables.h"

namespace usipost {
namespace {

TEST(KeyConditions, EveryRowNamesKeysThatExist) {
  for (int c = 0; c <= static_cast<int>(KeyCondition::FilePerToolpath); ++c) {
    const KeyConditionRow& row = KeyConditionOf(static_cast<KeyCondition>(c));
    EXPECT_EQ(static_cast<int>(row.condition), c);
    SCOPED_TRACE(row.text);
    for (const char* name : row.decidingKeys) {
      if (name != nullptr) {
        EXPECT_NE(FindProfileKey(name), nullptr) << name;
      }
    }
  }
}

}  // namespace
}  // namespace usipost
