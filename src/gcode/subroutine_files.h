// Subroutines in files of their own: a call of a subroutine the program does not define reads
// NAME.ngc (the name in lower case; a numbered one by its number) from the first search folder
// that holds it: the program's folder, then the folders the user gives, in order.
#pragma once

#include <string>
#include <vector>

#include "gcode/block_words.h"

namespace usipost::gcode {

// Subroutine files one import may open (each is read from while its subroutine runs).
inline constexpr int kMaxSubroutineFiles = 64;

// The file name of the subroutine of `label` (a label in normal form: "<name>" or its number),
// "name.ngc". False with `error` (at `column`) when the name could reach outside a search folder
// or name another file: it holds "/", "\\", "..", a control character, or nothing.
bool SubroutineFileName(const std::string& label, int column, std::string* fileName,
                        ImportError* error);

// The path of `fileName` in the first of `folders` that holds it as a readable file, or "".
std::string FindSubroutineFile(const std::vector<std::string>& folders,
                               const std::string& fileName);

// The folders a program's subroutine files are looked for in: `programFolder` (when not empty)
// and then `includes`.
std::vector<std::string> SubroutineFolders(const std::string& programFolder,
                                           const std::vector<std::string>& includes);

}  // namespace usipost::gcode
