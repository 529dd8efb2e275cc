// The installed host interface as C and C++ hosts compile it: tests/module/host/data/host_api_use.c
// (every callback as a pointer of its exact type, the entry through its symbol name and pointer
// type) builds as C99 and as C++17 with every warning an error, a callback of another type does
// not, and in C++ the declared entry is the very symbol USIPOST_ENTRY_SYMBOL names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/cli_run.h"
#include "usipost/host_api.h"

namespace usipost::testing {
namespace {

struct Language {
  const char* name;
  const char* compiler;  // with the language and its standard
};

const Language kLanguages[] = {
    {"C99", "cc -x c -std=c99"},
    {"C++17", "c++ -x c++ -std=c++17"},
};

std::string Compile(const Language& language, const std::string& source, const std::string& object) {
  return std::string(language.compiler) + " -Wall -Wextra -pedantic -Werror -I" +
         Quote(SourceDir() + "/include") + " -c " + Quote(source) + " -o " + Quote(object);
}

TEST(HostApiHeader, CompilesAsCAndCppWithEveryCallbackOfItsExactType) {
  const std::string use = SourceDir() + "/tests/module/host/data/host_api_use.c";
  for (const Language& language : kLanguages) {
    TempDir dir;
    CommandResult r = RunShell(dir, Compile(language, use, "use.o"));
    EXPECT_EQ(r.status, 0) << language.name << "\n" << r.err;

    // The same use with one callback taken as another type is refused.
    WriteText(dir / "wrong.c", ReadText(use) + "int (*wrong)(Job*, int) = TenoGetNbLayer;\n");
    CommandResult wrong = RunShell(dir, Compile(language, dir / "wrong.c", "wrong.o"));
    EXPECT_NE(wrong.status, 0) << language.name << ": a callback of another type compiled";
  }
}

TEST(HostApiHeader, DeclaredEntryIsTheSymbolItsMacroNames) {
  EXPECT_STREQ(USIPOST_ENTRY_SYMBOL, "_Z10UsiExportePKcS0_P3Job");
  TempDir dir;
  const std::string use = SourceDir() + "/tests/module/host/data/host_api_use.c";
  CommandResult r = RunShell(dir, Compile(kLanguages[1], use, "use.o") + " && nm -u use.o");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr(std::string(USIPOST_ENTRY_SYMBOL) + "\n"));
}

}  // namespace
}  // namespace usipost::testing
