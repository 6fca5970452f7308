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
// Results that underflow become zero or a denormal number, silently.
// pow is always the general real power function: pow(L, 3.0) is not L*L*L.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "numeric/floating_point.h"

namespace zevivad::math {

namespace detail {
[[noreturn]] void fault(MathFault fault, const char* function);
double powNearOverflow(double x, double y);
double expNearOverflow(double x);

// An upper bound of |log2 |x||, cheap and exact enough to rule out overflow.
inline int log2MagnitudeBound(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0) return 1075;  // denormal
  int exponent = biased - 1023;
  return (exponent < 0 ? -exponent : exponent) + 1;
}
}  // namespace detail

inline double sqrt(double x) {
  if (x < 0.0) detail::fault(MathFault::Domain, "sqrt");
  return std::sqrt(x);
}

inline double log10(double x) {
  if (x < 0.0) detail::fault(MathFault::Domain, "log10");
  if (x == 0.0) detail::fault(MathFault::Singularity, "log10");
  return std::log10(x);
}

inline double pow(double x, double y) {
  if (x < 0.0 && std::floor(y) != y) detail::fault(MathFault::Domain, "pow");
  if (x == 0.0) {
    if (y < 0.0) detail::fault(MathFault::Singularity, "pow");
    return std::pow(x, y);
  }
  // |x^y| < 2^1000 whenever |y| * |log2 |x|| < 1000.
  if (std::fabs(y) < 1000.0 / detail::log2MagnitudeBound(x)) return std::pow(x, y);
  return detail::powNearOverflow(x, y);
}

inline double exp(double x) {
  if (x < 709.0) return std::exp(x);
  return detail::expNearOverflow(x);
}

inline double cos(double x) {
  if (std::fabs(x) >= 9223372036854775808.0) detail::fault(MathFault::TotalLoss, "cos");
  return std::cos(x);
}

}  // namespace zevivad::math
