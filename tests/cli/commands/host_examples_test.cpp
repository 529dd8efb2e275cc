// The example hosts as a host developer builds them, from an install only: cmake --install into
// a temporary prefix, examples/host-c built with its Makefile (the installed header through
// pkg-config), examples/host-cpp with CMake (find_package), each run on the installed machine
// profile; their programs are byte for byte those of usipost export of the same job as a job file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/cli_run.h"

namespace usipost::testing {
namespace {

// A fixed date: the profile's headers print the date and time of the export.
constexpr char kDate[] = "SOURCE_DATE_EPOCH=1700000000 ";

class HostExamples : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix = new TempDir;
    CommandResult r = RunShell(*prefix, Quote(EnvPath("USIPOST_CMAKE")) + " --install " +
                                            Quote(EnvPath("USIPOST_BUILD_DIR")) + " --prefix " +
                                            Quote(prefix->path));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  static void TearDownTestSuite() { delete prefix; }

  static std::string Installed(const std::string& path) { return prefix->path + "/" + path; }
  static std::string Examples() { return Installed("share/doc/usipost/examples"); }
  static std::string Profile() { return Quote(Examples() + "/machine.ini") + " MILL3 "; }

  // What usipost export writes for the example hosts' job, in `out`.
  void ExportJobFile(const std::string& out) {
    const std::string usipost = Quote(Installed("bin/usipost"));
    CommandResult r = RunShell(
        dir, usipost + " tools import " + Quote(Examples() + "/host-c/tools.json") +
                 " --db tools.db >/dev/null && " + kDate + usipost + " export " +
                 Quote(Examples() + "/host-c/job.json") + " --profile " +
                 Quote(Examples() + "/machine.ini") + " --section MILL3 --tools tools.db --out " + out + " --quiet");
    ASSERT_EQ(r.status, 0) << r.err;
  }

  void ExpectSamePrograms(const std::string& host, const std::string& expected) {
    EXPECT_EQ(FilesIn(dir / host), FilesIn(dir / expected));
    for (const char* name : {"BRACKET-1.nc", "BRACKET-2.nc"}) {
      const std::string bytes = ReadText(dir / expected + "/" + name);
      EXPECT_FALSE(bytes.empty()) << name;
      EXPECT_TRUE(ReadText(dir / host + "/" + name) == bytes) << host << " " << name;
    }
  }

  static TempDir* prefix;
  TempDir dir;
};

TempDir* HostExamples::prefix = nullptr;

// Under the sanitizers the installed module is instrumented, so a host that loads it must carry
// the same runtime, first in its link.
#ifdef USIPOST_SANITIZED
constexpr const char* kHostSanitizers = " -fsanitize=address,undefined";
#else
constexpr const char* kHostSanitizers = "";
#endif

TEST_F(HostExamples, CHostBuiltWithPkgConfigWritesWhatTheCommandWrites) {
  std::filesystem::copy(Examples() + "/host-c", dir / "host-c");
  CommandResult build = RunShell(
      dir, "export PKG_CONFIG_PATH=$(dirname $(find " + Quote(Installed("lib")) +
               " -name usipost.pc)) && make -s -C host-c CFLAGS='-O2 -Werror" +
               kHostSanitizers + "'");
  ASSERT_EQ(build.status, 0) << build.out << build.err;
  const std::string source = ReadText(dir / "host-c/host.c");
  EXPECT_LT(std::count(source.begin(), source.end(), '\n'), 300);  // a host to read in one go

  std::filesystem::create_directory(dir / "c-out");
  CommandResult run = RunShell(dir, kDate + std::string("host-c/host-c ") + Profile() + "c-out");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "exported: 2 program(s); EM6 copy 1 has cut 0.4207 m\n");
  ExportJobFile("command-out");
  ExpectSamePrograms("c-out", "command-out");
}

TEST_F(HostExamples, CppHostBuiltWithFindPackageWritesWhatTheCommandWrites) {
  std::filesystem::copy(Examples() + "/host-cpp", dir / "host-cpp");
  const std::string cmake = Quote(EnvPath("USIPOST_CMAKE"));
  CommandResult build = RunShell(
      dir, cmake + " -S host-cpp -B host-cpp/build -DCMAKE_PREFIX_PATH=" + Quote(prefix->path) +
               " '-DCMAKE_CXX_FLAGS=-Werror" + kHostSanitizers + "' >/dev/null && " + cmake +
               " --build host-cpp/build");
  ASSERT_EQ(build.status, 0) << build.out << build.err;

  std::filesystem::create_directory(dir / "cpp-out");
  CommandResult run =
      RunShell(dir, kDate + std::string("host-cpp/build/host-cpp ") + Profile() + "cpp-out");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "exported: 2 program(s); EM6 copy 1 has cut 0.4207 m\n");
  ExportJobFile("command-out");
  ExpectSamePrograms("cpp-out", "command-out");
}

}  // namespace
}  // namespace usipost::testing
