// Subroutines in files of their own: found beside the program, then in the include folders in
// order, before a definition later in the program; read from their definition to its endsub;
// names that could reach outside the folders refused. Paths checked against rs274 given the same
// search path (its SUBROUTINE_PATH), and on their own where rs274 is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/reference_interpreter.h"

namespace usipost {
namespace {

namespace fs = std::filesystem;
using test_support::ImportPath;
using test_support::PathPiece;
using test_support::ReadPath;

struct Folders {
  fs::path root, program, lib1, lib2;
  Folders() {
    root = fs::temp_directory_path() / ("usipost_subfiles_" + std::to_string(getpid()));
    program = root / "program";
    lib1 = root / "lib1";
    lib2 = root / "lib2";
    for (const fs::path& p : {program, lib1, lib2}) fs::create_directories(p);
  }
  ~Folders() { fs::remove_all(root); }
  std::vector<std::string> Includes() const { return {lib1.string(), lib2.string()}; }
};

void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// A subroutine file: the definition of `name` around `body`, with lines before and after it
// that must not run.
std::string SubFile(const std::string& name, const std::string& body) {
  return "(" + name + ": a subroutine of its own)\nG1 X-50 Y-50 (before the definition)\no" +
         name + " sub\n" + body + "o" + name + " endsub\nG1 X-99 (after it)\nM2\n";
}

bool HasEnd(const ReadPath& path, int axis, double value) {
  return std::any_of(path.pieces.begin(), path.pieces.end(),
                     [&](const PathPiece& p) { return std::fabs(p.end[axis] - value) < 1e-6; });
}

constexpr const char* kMain =
    "G21 G90 G17 F100\n"
    "o<edge> call [5] [2]\n"
    "o<Edge> call [7] [3]\n"           // names are read in lower case
    "o0123 call [4]\n"                 // a numbered one: 123.ngc
    "o<twice> call\n"                  // calls a subroutine of another file
    "o<later> call\n"                  // its file wins over the definition below
    "o<shadow> call\n"                 // the program's folder before the include folders
    "o<libsub> call\n"                 // the first include folder before the second
    "o<only2> call\n"
    "G1 X0 Y0\n"
    "M2\n"
    "o<later> sub\nG1 X77 Y77\no<later> endsub\n";

void WriteProgram(const Folders& f) {
  Write(f.program / "main.ngc", kMain);
  Write(f.program / "edge.ngc", SubFile("<edge>", "G1 Z-#2\nG1 X#1\n"));
  Write(f.program / "123.ngc",
        SubFile("123", "#2=0\no101 while [#2 LT 3]\nG1 Y[#1*#2]\n#2=[#2+1]\no101 endwhile\n"));
  Write(f.program / "twice.ngc", SubFile("<twice>", "o<edge> call [9] [1]\no<inner> call\n"));
  Write(f.program / "inner.ngc", SubFile("<inner>", "G2 I5 J0\n"));
  Write(f.program / "later.ngc", SubFile("<later>", "G1 X66\n"));
  Write(f.program / "shadow.ngc", SubFile("<shadow>", "G1 X33\n"));
  Write(f.lib1 / "shadow.ngc", SubFile("<shadow>", "G1 X44\n"));
  Write(f.lib1 / "libsub.ngc", SubFile("<libsub>", "G1 X11\n"));
  Write(f.lib2 / "libsub.ngc", SubFile("<libsub>", "G1 X22\n"));
  Write(f.lib2 / "only2.ngc", SubFile("<only2>", "G1 Y22\n"));
}

TEST(SubroutineFiles, AreFoundInTheSearchFoldersInOrder) {
  Folders f;
  WriteProgram(f);
  const ReadPath mine = ImportPath((f.program / "main.ngc").string(), f.Includes());
  ASSERT_TRUE(mine.ok) << mine.error;
  EXPECT_TRUE(HasEnd(mine, 0, 5) && HasEnd(mine, 0, 7) && HasEnd(mine, 0, 9));
  EXPECT_TRUE(HasEnd(mine, 1, 8));  // 123.ngc's loop: Y 0, 4, 8
  EXPECT_TRUE(HasEnd(mine, 0, 66) && HasEnd(mine, 0, 33) && HasEnd(mine, 0, 11));
  EXPECT_TRUE(HasEnd(mine, 1, 22));
  for (double never : {77.0, 44.0, 22.0, -50.0, -99.0}) {
    EXPECT_FALSE(HasEnd(mine, 0, never)) << never;
  }
  if (access(test_support::kReferenceInterpreter, X_OK) != 0) {
    GTEST_SKIP() << "rs274 (Debian package linuxcnc-uspace) is not installed";
  }
  const fs::path ini = f.root / "search.ini";
  Write(ini, "[RS274NGC]\nSUBROUTINE_PATH = " + f.lib1.string() + ":" + f.lib2.string() + "\n");
  const ReadPath reference = test_support::ReferencePath((f.program / "main.ngc").string(), ini);
  ASSERT_TRUE(reference.ok) << reference.error;
  constexpr double kTolerance = 0.011;
  EXPECT_EQ(test_support::FollowsPath(mine.pieces, reference.pieces, kTolerance), "");
  EXPECT_EQ(test_support::FollowsPath(reference.pieces, mine.pieces, kTolerance), "");
  EXPECT_EQ(mine.pieces.size(), reference.pieces.size());
}

struct RefusedCall {
  const char* call;
  const char* file;      // a file to put beside the program, "" for none
  const char* fileText;
  const char* error;     // where and why, as ImportPath words it
};

constexpr RefusedCall kRefusedCalls[] = {
    {"o<../lib1/libsub> call", "", "",
     "2:1: the subroutine o<../lib1/libsub> is not defined, and its name holds \"/\""},
    {"o<..libsub> call", "", "", "holds \"..\": it cannot name a file of the search folders"},
    {"o<libsub\x01> call", "", "", "holds a control character: it cannot name a file"},
    {"o<nowhere> call", "", "", "2:1: the subroutine o<nowhere> is not defined"},
    {"o<other> call", "other.ngc", "o<wrong> sub\nG1 X1\no<wrong> endsub\nM2\n",
     "2:1: the subroutine o<other> is not defined in its file "},
    {"o<open> call", "open.ngc", "o<open> sub\nG1 X1\n",
     "open.ngc:1:0: the subroutine o<open> has no endsub in its file"},
    {"o<bad> call", "bad.ngc", "(first)\no<bad> sub\nG1 X[1/0]\no<bad> endsub\n",
     "bad.ngc:3:7: a division by zero"},
};

TEST(SubroutineFiles, CallsThatCannotBeFollowedAreRefusedWithTheirPlace) {
  Folders f;
  for (const RefusedCall& c : kRefusedCalls) {
    SCOPED_TRACE(c.call);
    if (*c.file != '\0') Write(f.program / c.file, c.fileText);
    Write(f.program / "main.ngc", std::string("G21 F100\n") + c.call + "\nG1 X5\nM2\n");
    const ReadPath mine = ImportPath((f.program / "main.ngc").string(), f.Includes());
    EXPECT_FALSE(mine.ok);
    EXPECT_NE(mine.error.find(c.error), std::string::npos) << mine.error;
  }
}

}  // namespace
}  // namespace usipost
