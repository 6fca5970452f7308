#pragma once
// The mathematical functions the method uses, each with the checks of its
// domain. A formula calls math::pow(a, b) and gets the real power or, for an
// argument outside the function's domain, the end of the run:
//
//   sqrt(x)    x < 0                          -> Domain
//   log10(x)   x < 0 -> Domain,   x == 0      -> Singularity
//   pow(x, y)  x < 0, y not whole             -> Domain
//              x == 0, y < 0                  -> Singularity
//              result too large               -> ResultOverflow
//   exp(x)     result too large               -> ResultOverflow
//   cos(x)     |x| >= 2^63                    -> TotalLoss
//
// Results that underflow become zero or a denormal number, silently. Each
// first ends the run with a fault of the basic operations left pending by a
// processor that cannot trap (floating_point.h), before its own checks
// could mistake that fault's infinity or NaN for one of its own.
// pow is always the general real power function: pow(L, 3.0) is not L*L*L.
// Every result but sqrt's is correctly rounded (elementary_functions.h), so
// it is the same on every machine; sqrt is correctly rounded by IEEE 754.

#include <cmath>

#include "numeric/elementary_functions.h"
#include "numeric/floating_point.h"

namespace zevivad::math {

namespace detail {
[[noreturn]] void fault(MathFault fault, const char* function);
}  // namespace detail

inline double sqrt(double x) {
  checkFloatingPointFlags();
  if (x < 0.0) detail::fault(MathFault::Domain, "sqrt");
  return std::sqrt(x);
}

inline double log10(double x) {
  checkFloatingPointFlags();
  if (x < 0.0) detail::fault(MathFault::Domain, "log10");
  if (x == 0.0) detail::fault(MathFault::Singularity, "log10");
  return correctly_rounded::log10(x);
}

inline double pow(double x, double y) {
  checkFloatingPointFlags();
  if (x < 0.0 && std::floor(y) != y) detail::fault(MathFault::Domain, "pow");
  if (x == 0.0 && y < 0.0) detail::fault(MathFault::Singularity, "pow");
  double result = correctly_rounded::pow(x, y);
  if (std::isinf(result)) detail::fault(MathFault::ResultOverflow, "pow");
  return result;
}

inline double exp(double x) {
  checkFloatingPointFlags();
  double result = correctly_rounded::exp(x);
  if (std::isinf(result)) detail::fault(MathFault::ResultOverflow, "exp");
  return result;
}

inline double cos(double x) {
  checkFloatingPointFlags();
  if (std::fabs(x) >= 9223372036854775808.0) detail::fault(MathFault::TotalLoss, "cos");
  return correctly_rounded::cos(x);
}

}  // namespace zevivad::math
