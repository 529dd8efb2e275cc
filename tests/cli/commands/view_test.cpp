// usipost view without a browser: the page it writes stands alone and carries names only as
// escaped text.
#include <gtest/gtest.h>

#include <string>

#include "support/command_run.h"
#include "support/machine_record_bytes.h"

namespace usipost::testing {
namespace {

TEST(ViewCommand, WritesOnePageThatFetchesNothingAndEscapesTheTitle) {
  ScratchDir dir;
  // The name holds the five characters that HTML text and attributes escape, so one run covers
  // them all. The path of the scratch directory is compared as it stands and must hold none of
  // them.
  const std::string program = dir / "a<b>&\"x'.nc";
  WriteFileBytes(program, Record(0, 0, 0, 0) + Record(20, 0, 0, 0) + Record(20, 10, 0, 0));
  const CommandResult r = RunUsipost({"view", program, "-o", dir / "v.html"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = ReadFileBytes(dir / "v.html");
  EXPECT_NE(page.find("<title>" + (dir / "a&lt;b&gt;&amp;&quot;x&#39;.nc") + "</title>"),
            std::string::npos);
  // The search covers the whole page, so a raw name outside the title, in a heading or in script
  // data, fails here too.
  EXPECT_EQ(page.find("<b>"), std::string::npos) << "a name became markup";
  for (const char* fetch : {"<script src", "<link", "<img", "import("}) {
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
  }
  EXPECT_NE(page.find("THREE.OrbitControls"), std::string::npos) << "three.js is inlined";
}

TEST(ViewCommand, RefusesWithoutAPage) {
  ScratchDir dir;
  // p.nc is never written, so the message about -o shows that the missing option is what gets
  // reported.
  const CommandResult r = RunUsipost({"view", dir / "p.nc"}, dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("-o FILE.html"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace usipost::testing
