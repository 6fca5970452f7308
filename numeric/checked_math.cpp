#include "numeric/checked_math.h"

namespace zevivad::math::detail {

void fault(MathFault kind, const char* function) { raiseMathFault(kind, function); }

double powNearOverflow(double x, double y) {
  double result;
  {
    OverflowTrapMask mask;
    result = std::pow(x, y);
  }
  if (std::isinf(result)) fault(MathFault::ResultOverflow, "pow");
  return result;
}

double expNearOverflow(double x) {
  double result;
  {
    OverflowTrapMask mask;
    result = std::exp(x);
  }
  if (std::isinf(result)) fault(MathFault::ResultOverflow, "exp");
  return result;
}

}  // namespace zevivad::math::detail
