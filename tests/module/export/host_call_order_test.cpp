// The order of the host calls of one export, as docs/host-interface.md shows it: a recorded run
// of the in-memory host (one layer of two toolpaths, a program per toolpath) must be the page's
// list, so that the page says what the module does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "module/driver/export_entry.h"
#include "support/host_fixture.h"
#include "support/profile_file.h"

namespace usipost::testing {
namespace {

constexpr char kStart[] = "<!-- calls: a recorded run, checked by tests/module/export/host_call_order_test.cpp -->\n```text\n";
constexpr char kEnd[] = "```\n<!-- end calls -->";

std::string DocumentedCalls() {
  const char* source = std::getenv("USIPOST_SOURCE_DIR");
  std::ifstream in(std::string(source == nullptr ? "" : source) + "/docs/host-interface.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string page = text.str();
  const std::size_t at = page.find(kStart);
  const std::size_t end = page.find(kEnd, at);
  if (at == std::string::npos || end == std::string::npos) return "<no recorded calls>";
  return page.substr(at + sizeof kStart - 1, end - at - (sizeof kStart - 1));
}

TEST(HostCallOrder, OneJobCallsTheHostAsThePageSays) {
  MemoryHost host;
  host.job = JobOfShape({2});
  host.job.layers[0].toolpaths[0].records = {Rapid(0, 0, 0.002), Line(0, 0, -0.003),
                                             Line(0.01, 0, -0.003), Rapid(0.01, 0, 0.002)};
  host.tools["TOOL"] = reference_host::MakeTool();
  host.traceCalls = true;
  reference_host::InstallHost(host);
  const ProfileFile profile = ProfileFile::Section(
      "TyUs=0\nZP=0.002\nZD=0\nZF=-0.003\nHeadPcrNb=1\nHeadPcrSz0=HP\nEndPcrNb=1\nEndPcrSz0=EP\n",
      "Machine");
  ASSERT_EQ(UsiExporte(profile.c_str(), "Machine", reference_host::JobHandle()), 1);
  reference_host::CheckNothingLeftOpen();
  EXPECT_THAT(host.violations, ::testing::IsEmpty());
  reference_host::UninstallHost();

  std::string calls;
  for (const std::string& call : host.calls) calls += call + "\n";
  EXPECT_EQ(DocumentedCalls(), calls)
      << "docs/host-interface.md shows another order; the recorded one is:\n" << calls;
}

}  // namespace
}  // namespace usipost::testing
