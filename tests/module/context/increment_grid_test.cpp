// The increment grid of one value: the rounding and the host value written back.
#include <gtest/gtest.h>

#include "module/context/increment_grid.h"

namespace usipost {
namespace {

TEST(QuantizeValue, SnapsToTheNearestIncrementAndWritesTheHostValueBack) {
  struct Row {
    double v, vtm, mti;
    double machine, writtenBack;
  };
  const Row rows[] = {
      {0.0123456, 1000, 100, 12.35, 0.01235},
      {0.0123456, -1000, 100, -12.35, 0.01235},  // a reversed axis keeps the host sign
      {2.5, 1, 1, 3, 3},                          // ties go towards +infinity
      {-2.5, 1, 1, -2, -2},
      {-2.5000001, 1, 1, -3, -3},
      {-1.5e-05, 1000, 100, -0.02, -2e-05},       // (v * vtm) * mti = -1.5000000000000002
  };
  for (const Row& r : rows) {
    double v = r.v;
    EXPECT_DOUBLE_EQ(QuantizeValue(&v, r.vtm, r.mti), r.machine) << r.v;
    EXPECT_DOUBLE_EQ(v, r.writtenBack) << r.v;
  }
}

}  // namespace
}  // namespace usipost
