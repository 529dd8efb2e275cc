// The toolpath name fetch: the host's answer cut to the size asked, the preset without a
// toolpath.
#include <memory>
#include <string>

#include "module/context/toolpath_name.h"
#include "support/host_fixture.h"

namespace usipost::testing {
namespace {

class ToolpathNameTest : public HostTest {};

TEST_F(ToolpathNameTest, TheNameIsCutToOneLessThanTheSizeAsked) {
  // The 300-character name is longer than both sizes asked below, so each fetch has to cut it.
  host.job.layers = {Layer({Toolpath({Line(0, 0, 0)}, std::string(300, 'N'))})};
  auto ctx = std::make_unique<ExportContext>();
  ctx->walk.pcr = reference_host::ToolpathHandle(0, 0);
  // With no size given the result is 63 characters, the same cut as with kToolpathNameSize; one
  // place of the size stays for the terminating null.
  EXPECT_EQ(std::string(FetchToolpathName(*ctx).text), std::string(63, 'N'));
  EXPECT_EQ(std::string(FetchToolpathName(*ctx, kToolpathLongNameSize).text),
            std::string(259, 'N'));
  // A preset gives way to the host's name once walk.pcr holds a toolpath.
  EXPECT_EQ(std::string(FetchToolpathName(*ctx, kToolpathNameSize, "PRESET").text),
            std::string(63, 'N'));
}

TEST_F(ToolpathNameTest, WithoutAToolpathThePresetStands) {
  auto ctx = std::make_unique<ExportContext>();
  ctx->walk.pcr = nullptr;
  // Without a preset argument the text is empty.
  EXPECT_STREQ(FetchToolpathName(*ctx).text, "");
  EXPECT_STREQ(FetchToolpathName(*ctx, kToolpathNameSize, "PCR NO DEFINED").text, "PCR NO DEFINED");
}

}  // namespace
}  // namespace usipost::testing
