// Whether each value of a profile section reads whole under the module's readers: a number that
// stops early or does not start at all (it then reads as 0 or takes its default), text after a
// list's last number, and a value cut at what its reader takes.
#pragma once

#include <string>
#include <vector>

#include "cli/profiles/profile_check.h"

namespace usipost {
struct ProfileIndex;
struct ProfileKey;
}  // namespace usipost

namespace usipost::cli {

// A finding for each way the value of `key` (the row `row`, or line `listLine` of its block list;
// -1 for the row's own key) does not read as written; `line` numbers the key in the file.
void CheckValueReadsWhole(const ProfileKey& row, int listLine, const std::string& key,
                          const char* value, int length, int line, std::vector<Finding>& findings);

}  // namespace usipost::cli
