// The copy an export picks, on the limit: a copy worn exactly to its life is spent under life
// control, a hair below it is not; without life control the first copy serves whatever its wear.
#include <gtest/gtest.h>

#include "cli/commands/export_preflight.h"
#include "cli/tooldb/tool_fields.h"
#include "reference_host/memory_host.h"

namespace usipost::testing {
namespace {

TEST(UsableCopy, ACopyWornExactlyToItsLifeIsSpent) {
  struct Case {
    double used0, life0;
    bool lifeControl;
    int copy;
  } cases[] = {
      {100, 100, true, 1},          // spent: the next copy
      {100 - 1e-9, 100, true, 0},   // a hair of life left
      {100, 100, false, 0},         // no life control
      {0, 0, true, 1},              // a copy without life is spent
  };
  for (const Case& c : cases) {
    TOutil t = reference_host::MakeTool(3, 3);
    for (int i = 0; i < cli::kToolCopies; ++i) t.copyT[i] = -1;
    t.copyT[0] = 3;
    t.copyT[1] = 4;
    t.copyUsed[0] = c.used0;
    t.copyLife[0] = c.life0;
    t.copyUsed[1] = 0;
    t.copyLife[1] = 100;
    EXPECT_EQ(cli::UsableCopy(t, c.lifeControl), c.copy) << c.used0 << " of " << c.life0;
    t.copyT[1] = -1;  // and no other copy to turn to
    EXPECT_EQ(cli::UsableCopy(t, c.lifeControl), c.copy == 0 ? 0 : -1) << c.used0;
  }
}

}  // namespace
}  // namespace usipost::testing
