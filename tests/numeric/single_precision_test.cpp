/*
 * Pins single-precision constants, widened to double, to their exact binary32 values, so a literal
 * kept in double or rounded differently compares unequal.
 */
#include "numeric/single_precision.h"

#include <gtest/gtest.h>

namespace zevivad {
namespace {

TEST(SinglePrecision, LiteralsAreRoundedOnceToBinary32) {
  EXPECT_EQ(sp(0.4425f), 0.4424999952316284);
  EXPECT_EQ(sp(0.55f), 0.550000011920929);
  EXPECT_EQ(knot, 0.5144000053405762);
  EXPECT_EQ(sp(1726.91f), 1726.9100341796875);
  EXPECT_EQ(sp(0.001f), 0.0010000000474974513);
  EXPECT_EQ(g, 9.806650161743164);
  EXPECT_EQ(pi3_1416, 3.1415998935699463);
}

}  // namespace
}  // namespace zevivad
