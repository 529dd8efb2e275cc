// The edit distance, computed one row of the table at a time.
#include "cli/text/edit_distance.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace usipost::cli {

// Keeps one table row, where row[j] is the cost of turning the part of `a` read so far into the
// first j characters of `b`. "kitten" against "sitting" gives 3; an empty `a` gives the length of
// `b`.
int EditDistance(std::string_view a, std::string_view b, LetterCase letters) {
  auto same = [letters](char x, char y) {
    if (letters == LetterCase::kExact) return x == y;
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  };
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      const int substitution = diagonal + (same(a[i - 1], b[j - 1]) ? 0 : 1);
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, substitution});
      // The value row[j] had before this pass is the diagonal neighbour of column j + 1.
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace usipost::cli
