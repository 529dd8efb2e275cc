// The installed command, as a user or a packager gets it: cmake --install into a staging folder
// (DESTDIR) puts everything in its usual place, the installed command finds its installed module,
// and other hosts find the interface header through pkg-config and find_package.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/cli_run.h"

namespace usipost::testing {
namespace {

using ::testing::HasSubstr;

// All tests here read one staged install, made once because installing is slow to repeat, so no
// test may change it. What a test writes goes into its own dir, which is new for each test.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stage = new TempDir;
    // DESTDIR is put before the prefix, so with --prefix /usr a file bound for /usr/bin lands in
    // <stage>/usr/bin and the real /usr is left alone.
    CommandResult r = RunShell(*stage, "DESTDIR=" + Quote(stage->path) + " " +
                                           Quote(EnvPath("USIPOST_CMAKE")) + " --install " +
                                           Quote(EnvPath("USIPOST_BUILD_DIR")) + " --prefix /usr");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  static void TearDownTestSuite() { delete stage; }

  // The path comes back unquoted, fit for file system calls; a caller that puts it in a shell line
  // must wrap it in Quote, as Command does.
  static std::string Usr(const std::string& path) { return stage->path + "/usr/" + path; }
  static std::string Command() { return Quote(Usr("bin/usipost")); }

  static TempDir* stage;
  TempDir dir;
};

TempDir* Installed::stage = nullptr;

TEST_F(Installed, PutsEachPartInItsUsualPlace) {
  for (const char* path :
       {"bin/usipost", "include/usipost/host_api.h", "share/man/man1/usipost.1.gz", "share/doc/usipost/copyright",
        "share/bash-completion/completions/usipost", "share/doc/usipost/README.md",
        "share/doc/usipost/docs/job-format.md", "share/doc/usipost/examples/job.json"}) {
    EXPECT_TRUE(std::filesystem::exists(Usr(path))) << path;
  }
  // The library folder is lib/ or lib/<arch>/, as the system has it.
  CommandResult found = RunShell(dir, "cd " + Quote(Usr("lib")) +
                                          " && find . -name libusipost.so -o -name usipost.pc "
                                          "-o -name usipostConfig.cmake | sort");
  EXPECT_THAT(found.out, HasSubstr("libusipost.so"));
  EXPECT_THAT(found.out, HasSubstr("pkgconfig/usipost.pc"));
  EXPECT_THAT(found.out, HasSubstr("cmake/usipost/usipostConfig.cmake"));
}

TEST_F(Installed, FindsItsModuleAndExportsTheExample) {
  CommandResult version = RunShell(dir, Command() + " --version");
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_THAT(version.out, HasSubstr("usipost 1."));
  EXPECT_THAT(version.out, HasSubstr("module 1."));
  // The stage path in the output shows that the module was loaded from this install and not from
  // the build folder or the system.
  EXPECT_THAT(version.out, HasSubstr(stage->path + "/usr/lib"));

  const std::string examples = Quote(Usr("share/doc/usipost/examples"));
  // The shell joins the quoted folder and the bare /tools.json into one word. The export needs the
  // tools.db that the import makes, so && stops at a failed import and its status is the one
  // checked.
  CommandResult r = RunShell(
      dir, Command() + " tools import " + examples + "/tools.json --db tools.db && " + Command() +
               " export " + examples + "/job.json --profile " + examples +
               "/machine.ini --section MILL3 --tools tools.db --out out --quiet");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "out/PLATE-A12-1.nc"));
}

// A host built against the interface: its header through pkg-config, and both imported targets
// through find_package.
TEST_F(Installed, OtherHostsFindTheInterface) {
  WriteText(dir / "host.cpp", "#include <usipost/host_api.h>\nint main() { return 0; }\n");
  // The package's paths are /usr's; seen through the staging folder as a system root. They
  // come out plain, with no "lib/pkgconfig/../.." in them.
  CommandResult pc = RunShell(
      dir, "PKG_CONFIG_PATH=$(dirname $(find " + Quote(Usr("lib")) +
               " -name usipost.pc)) && PKG_CONFIG_SYSROOT_DIR=" + Quote(stage->path) +
               " && PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 && "
               "export PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_ALLOW_SYSTEM_CFLAGS && "
               "test -f \"$(pkg-config --variable=module usipost)\" && "
               "c++ -std=c++20 -fsyntax-only $(pkg-config --cflags usipost) host.cpp && "
               "pkg-config --cflags usipost");
  EXPECT_EQ(pc.status, 0) << pc.out << pc.err;
  EXPECT_EQ(pc.out, "-I" + stage->path + "/usr/include \n");

  std::filesystem::create_directory(dir / "host");
  WriteText(dir / "host/CMakeLists.txt",
            "cmake_minimum_required(VERSION 3.20)\nproject(host LANGUAGES NONE)\n"
            "find_package(usipost 1 CONFIG REQUIRED)\n"
            "if(NOT TARGET usipost::host_api OR NOT TARGET usipost::module)\n"
            "  message(FATAL_ERROR \"targets missing\")\nendif()\n"
            "get_target_property(include usipost::host_api INTERFACE_INCLUDE_DIRECTORIES)\n"
            "if(NOT EXISTS ${include}/usipost/host_api.h)\n"
            "  message(FATAL_ERROR \"no header in ${include}\")\nendif()\n");
  CommandResult cmake = RunShell(dir, Quote(EnvPath("USIPOST_CMAKE")) +
                                          " -S host -B host/build -DCMAKE_PREFIX_PATH=" +
                                          Quote(stage->path + "/usr"));
  EXPECT_EQ(cmake.status, 0) << cmake.out << cmake.err;
}

// The Debian package: made by cpack into the folder asked for, and lintian finds no error in it
// (compressed manual page, copyright file and changelog, the usual control fields).
TEST(DebianPackage, PassesLintianWithoutErrors) {
  TempDir dir;
  const std::string cpack = std::filesystem::path(EnvPath("USIPOST_CMAKE")).parent_path() / "cpack";
  CommandResult r = RunShell(dir, Quote(cpack) + " --config " +
                                      Quote(EnvPath("USIPOST_BUILD_DIR") + "/CPackConfig.cmake") +
                                      " -B " + Quote(dir.path) + " >/dev/null && lintian --fail-on error usipost_*.deb");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace
}  // namespace usipost::testing
