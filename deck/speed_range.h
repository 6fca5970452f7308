#pragma once
// The speed range in m/s: from V1 to V2 in steps of dV (knots times 0.5144),
// the last speed admitted within 0.001 m/s. The speed is accumulated by
// repeated addition and never recomputed from the number of steps.

#include <cstdint>

#include "deck/input_deck.h"

namespace zevivad {

struct SpeedRange {
  double VmsFirst = 0;
  double VmsStep = 0;
  double VmsLast = 0;

  // The loop test before every speed, the first included.
  bool admits(double Vms) const;
  double next(double Vms) const { return VmsStep + Vms; }
  bool empty() const { return !admits(VmsFirst); }
  // A non-empty range whose step is not positive, or too small to move the
  // speed anywhere in the range, would never end.
  bool neverEnds() const;
  // The number of speeds of a range that ends, counted no further than
  // limit + 1.
  std::int64_t speedCount(std::int64_t limit) const;
};

SpeedRange speedRangeOf(const InputDeck& deck);

// Whether the speed Vms (m/s) is the one a user names in knots: within
// 1e-9 kn, as a speed typed from the deck's range names it.
//   isSpeedInKnots(14.0 * knot, 14)      -> true
//   isSpeedInKnots(14.0 * knot, 14.0001) -> false
bool isSpeedInKnots(double Vms, double knots);
// The same test of two speeds in knots: sameKnots(15.0000000001, 15) -> true.
bool sameKnots(double a, double b);

// Whether one of the range's first `limit` speeds is the one named in knots.
bool rangeHasSpeed(const SpeedRange& range, double knots, std::int64_t limit);

// The console text for a range that never ends, line-control blank first.
inline constexpr const char* kNeverEndingRangeMessage = " GRESKA NA KARTICI K2 : DV <= 0";

}  // namespace zevivad
