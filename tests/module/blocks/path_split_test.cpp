// Splitting host file names (Windows names on every platform) into drive, directory, name and
// extension.
#include "module/blocks/path_split.h"

#include <gtest/gtest.h>

#include <string>

namespace usipost {
namespace {

struct SplitCase {
  const char* path;
  const char* drive;
  const char* directory;
  const char* name;
  const char* extension;
};

std::string Part(const char* path, PathSpan span) { return std::string(path + span.start, span.length); }

TEST(PathSplit, HostNamesSplitIntoDriveDirectoryNameAndExtension) {
  const SplitCase cases[] = {
      {"C:\\work\\part.dxf", "C:", "\\work\\", "part", ".dxf"},
      {"D:\\nc\\job1.nc", "D:", "\\nc\\", "job1", ".nc"},
      {"/srv/jobs/plate.v2.nc", "", "/srv/jobs/", "plate.v2", ".nc"},  // last point only
      {"C:/mixed\\seps/file.txt", "C:", "/mixed\\seps/", "file", ".txt"},
      {"C:part.dxf", "C:", "", "part", ".dxf"},                      // drive without directory
      {"dir.old\\readme", "", "dir.old\\", "readme", ""},            // a point in the directory
      {"part", "", "", "part", ""},
      {"1:part.nc", "", "", "1:part", ".nc"},                        // no drive: not a letter
      {"C:\\work\\", "C:", "\\work\\", "", ""},
      {"", "", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(Part(c.path, parts.drive), c.drive) << c.path;
    EXPECT_EQ(Part(c.path, parts.directory), c.directory) << c.path;
    EXPECT_EQ(Part(c.path, parts.name), c.name) << c.path;
    EXPECT_EQ(Part(c.path, parts.extension), c.extension) << c.path;
  }
}

}  // namespace
}  // namespace usipost
