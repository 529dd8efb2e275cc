// The host's records keep the layout other hosts are built against.
#include <gtest/gtest.h>

#include "context/export_context.h"

TEST(HostRecordLayout, ToolRecordIs888Bytes) {
  EXPECT_EQ(sizeof(TOutil), 888u);
  EXPECT_EQ(sizeof(PathRecord), 100u);
}
