// The edit distance between two names (insertions, deletions and substitutions of one
// character), for the "did you mean" of unknown profile keys and job file keys.
#pragma once

#include <string_view>

namespace usipost::cli {

enum class LetterCase { kExact, kFolded };  // kFolded: 'a' and 'A' are the same letter

int EditDistance(std::string_view a, std::string_view b, LetterCase letters = LetterCase::kExact);

}  // namespace usipost::cli
