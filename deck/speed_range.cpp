#include "deck/speed_range.h"

#include <cmath>

#include "numeric/single_precision.h"

namespace zevivad {
namespace {
constexpr double kTolerance = sp(0.001f);  // m/s
}

SpeedRange speedRangeOf(const InputDeck& deck) {
  SpeedRange range;
  range.VmsFirst = deck.V1 * knot;
  range.VmsStep = deck.dV * knot;
  range.VmsLast = deck.V2 * knot;
  return range;
}

bool sameKnots(double a, double b) { return std::fabs(a - b) <= 1e-9; }

bool isSpeedInKnots(double Vms, double knots) { return sameKnots(Vms / knot, knots); }

bool rangeHasSpeed(const SpeedRange& range, double knots, std::int64_t limit) {
  std::int64_t count = 0;
  for (double Vms = range.VmsFirst; range.admits(Vms) && count++ < limit; Vms = range.next(Vms))
    if (isSpeedInKnots(Vms, knots)) return true;
  return false;
}

bool SpeedRange::admits(double Vms) const { return !(VmsLast + kTolerance < Vms); }

std::int64_t SpeedRange::speedCount(std::int64_t limit) const {
  std::int64_t count = 0;
  for (double Vms = VmsFirst; admits(Vms) && count <= limit; Vms = next(Vms)) ++count;
  return count;
}

bool SpeedRange::neverEnds() const {
  if (empty()) return false;
  if (!(VmsStep > 0.0)) return true;
  const double first = VmsFirst;
  const double last = VmsLast + kTolerance;
  if (next(first) == first || next(last) == last) return true;
  // A step of at most half a unit in the last place of the larger end can
  // still stall on a value between the ends (a tie rounds to even).
  const double larger = std::fabs(first) > std::fabs(last) ? std::fabs(first) : std::fabs(last);
  int exponent = 0;
  std::frexp(larger, &exponent);
  return VmsStep <= std::ldexp(1.0, exponent - 54);
}

}  // namespace zevivad
