// The file organisations: the level holding the files and the count of files a job makes, the
// figure the command plans its output with before the module runs.
#include <gtest/gtest.h>

#include <vector>

#include "module/context/file_organisation.h"

namespace usipost {
namespace {

TEST(FileOrganisation, EachTyUsMakesItsCountOfFiles) {
  struct Row {
    int tyUs;
    WalkLevel level;
    long long files;       // layers of 2, 0 and 3 toolpaths
    long long emptyFiles;  // a job without layers
  };
  const Row rows[] = {
      {0, kToolpathLevel, 5, 0},
      {1, kLayerLevel, 2, 0},  // the empty layer makes no file
      {2, kJobLevel, 1, 1},    // the job's file is made even for an empty job
      {3, kToolpathLevel, 5, 0},
      {-1, kToolpathLevel, 5, 0},
  };
  const std::vector<int> layers = {2, 0, 3};
  for (const Row& r : rows) {
    const FileOrganisation& o = OrganisationOf(r.tyUs);
    EXPECT_EQ(o.fileLevel, r.level) << r.tyUs;
    EXPECT_EQ(FilesOfJob(o, layers), r.files) << r.tyUs;
    EXPECT_EQ(FilesOfJob(o, {}), r.emptyFiles) << r.tyUs;
  }
}

TEST(FileOrganisation, OnlyTheJobFileHasJobListsAndEveryLevelInsideTheFileHasItsOwn) {
  for (int tyUs : {0, 1, 2}) {
    const FileOrganisation& o = OrganisationOf(tyUs);
    for (int level = 0; level < kWalkLevels; ++level) {
      const bool inside = level >= o.fileLevel;
      EXPECT_EQ(o.head[level] != nullptr, inside) << tyUs << " level " << level;
      EXPECT_EQ(o.end[level] != nullptr, inside) << tyUs << " level " << level;
    }
  }
}

}  // namespace
}  // namespace usipost
