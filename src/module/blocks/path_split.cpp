// Splitting a host file name into drive, directory, name and extension: the name codes print
// the file name with or without its extension from these parts.
#include "module/blocks/path_split.h"

#include <cstring>

namespace usipost {
namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

PathParts SplitPath(const char* path) {
  const int length = static_cast<int>(std::strlen(path));
  PathParts parts{};
  int at = 0;
  if (length >= 2 && IsDriveLetter(path[0]) && path[1] == ':') at = 2;
  parts.drive = {0, at};
  int fileStart = at;
  for (int k = at; k < length; ++k) {
    if (IsSeparator(path[k])) fileStart = k + 1;
  }
  parts.directory = {at, fileStart - at};
  int dot = length;
  for (int k = fileStart; k < length; ++k) {
    if (path[k] == '.') dot = k;
  }
  parts.name = {fileStart, dot - fileStart};
  parts.extension = {dot, length - dot};
  return parts;
}

}  // namespace usipost
