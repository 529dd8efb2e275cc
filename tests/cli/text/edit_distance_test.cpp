// The edit distance of the command's suggestions, exact and with letter case folded.
#include <gtest/gtest.h>

#include "cli/text/edit_distance.h"

namespace usipost::cli {
namespace {

TEST(EditDistance, CountsInsertionsDeletionsAndSubstitutions) {
  struct Row {
    const char* a;
    const char* b;
    int exact;
    int folded;
  };
  const Row rows[] = {
      {"", "", 0, 0},
      {"", "abc", 3, 3},
      {"abc", "", 3, 3},
      {"Mset", "mset", 1, 0},
      {"kitten", "sitting", 3, 3},
      {"TyUs", "tyus", 2, 0},
      {"Mszf7", "Msetf7", 2, 2},
      {"ab", "ba", 2, 2},  // a swap is two edits
  };
  for (const Row& r : rows) {
    EXPECT_EQ(EditDistance(r.a, r.b), r.exact) << r.a << " / " << r.b;
    EXPECT_EQ(EditDistance(r.a, r.b, LetterCase::kFolded), r.folded) << r.a << " / " << r.b;
    EXPECT_EQ(EditDistance(r.b, r.a), r.exact) << r.b << " / " << r.a;
  }
}

}  // namespace
}  // namespace usipost::cli
