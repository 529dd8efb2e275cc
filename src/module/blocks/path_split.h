// Splitting a file name into drive, directory, name and extension the way the host writes its
// names: a leading drive letter with a colon, and both "\" and "/" as separators, on every
// platform the module runs on.
#pragma once

namespace usipost {

// A part of a path: characters [start, start + length) of the text.
struct PathSpan {
  int start;   // index of the first character
  int length;  // characters in the part, 0 when absent
};

struct PathParts {
  PathSpan drive;      // "C:" or empty
  PathSpan directory;  // up to and including the last separator
  PathSpan name;       // file name without its extension
  PathSpan extension;  // from the last "." of the file name on, or empty
};

PathParts SplitPath(const char* path);

}  // namespace usipost
