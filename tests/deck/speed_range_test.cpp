#include "deck/speed_range.h"

#include <gtest/gtest.h>

#include <vector>

#include "numeric/single_precision.h"

namespace zevivad {
namespace {

std::vector<double> speedsInKnots(double V1, double V2, double dV) {
  InputDeck deck;
  deck.V1 = V1;
  deck.V2 = V2;
  deck.dV = dV;
  SpeedRange range = speedRangeOf(deck);
  std::vector<double> knots;
  for (double Vms = range.VmsFirst; range.admits(Vms) && knots.size() < 1000; Vms = range.next(Vms))
    knots.push_back(Vms / knot);
  return knots;
}

TEST(SpeedRange, StepsInMetresPerSecondWithTheTolerance) {
  auto half = speedsInKnots(10, 12, 0.5);
  ASSERT_EQ(half.size(), 5u);
  EXPECT_EQ(half.front(), 10.0);
  EXPECT_DOUBLE_EQ(half.back(), 12.0);

  // Twenty additions of the step: the 21st speed, 12 knots, is admitted.
  auto tenth = speedsInKnots(10, 12, 0.1);
  ASSERT_EQ(tenth.size(), 21u);
  EXPECT_NEAR(tenth.back(), 12.0, 1e-12);

  EXPECT_EQ(speedsInKnots(11, 11, 1).size(), 1u);
  // Below the first by less than 0.001 m/s: still the first speed.
  EXPECT_EQ(speedsInKnots(11, 11 - 0.0019, 1).size(), 1u);
  EXPECT_EQ(speedsInKnots(11, 11 - 0.002, 1).size(), 0u);
}

TEST(SpeedRange, StepsThatNeverEnd) {
  auto neverEnds = [](double V1, double V2, double dV) {
    InputDeck deck;
    deck.V1 = V1;
    deck.V2 = V2;
    deck.dV = dV;
    return speedRangeOf(deck).neverEnds();
  };
  EXPECT_TRUE(neverEnds(10, 12, 0));
  EXPECT_TRUE(neverEnds(10, 12, -0.5));
  EXPECT_TRUE(neverEnds(10, 10, 0));       // one speed, but the step would repeat it
  EXPECT_FALSE(neverEnds(12, 10, 0));      // no speed at all
  EXPECT_TRUE(neverEnds(10, 12, 1e-17));   // too small to move 10 knots
  EXPECT_TRUE(neverEnds(1e-3, 1e10, 1e-7));  // moves the first speed, not the last
  EXPECT_FALSE(neverEnds(10, 12, 1e-9));   // small, but it moves: a long run
  EXPECT_FALSE(neverEnds(10, 12, 0.1));
}

}  // namespace
}  // namespace zevivad
