#pragma once
// The elementary functions of the method, correctly rounded: each returns
// the double nearest to the exact mathematical value (ties to even), with
// subnormal results as IEEE 754 rounds them, so that every machine gives the
// same bits. The C library's functions are within an ulp or so of the exact
// value and differ between processors and systems; these do not.
//
// Special values follow C99's Annex F (pow(x, 0) = 1 for any x, pow(1, y) = 1,
// pow(-8, 1/3) is a NaN with the invalid exception, exp(1000) = +inf,
// log10(0) = -inf). None of them raises overflow or division by zero; the
// checks of checked_math.h decide what is a fault of the run. A NaN or
// infinite argument of cos gives a NaN with the invalid exception.
//
//   exp(1.0)          -> 0x1.5bf0a8b145769p+1   (2.718281828459045)
//   log10(1000.0)     -> 3.0
//   pow(10.0, 3.0)    -> 1000.0
//   pow(134217727.0, 2.0) -> 18014398241046528.0 (exactly ...529, the
//                            midpoint of ...528 and ...530: ties to even)
//   cos(1.0)          -> 0x1.14a280fb5068cp-1
//
// Each first evaluates quickly, to about 2^-66, mostly in double arithmetic
// with the few error-free steps that need it, and returns that value
// rounded when its error bound leaves no doubt about the rounding (on the
// method's arguments all but one in 700 for exp, in 12,000 for log10, in
// 300 for cos and in 60 for pow, whose bound grows with |y ln x|).
// Otherwise it evaluates in double-double arithmetic to about 2^-103 with a
// bound of 2^-80. Where even that leaves the rounding in doubt (fewer than
// one argument in 10^7, as well as exact midpoints such as some whole
// powers), for results in the subnormal range and for cos of an argument
// above 2^20 or within 2^-12 of an odd multiple of pi/2, it evaluates again
// in multiple precision (multiprecision.h).

#include "numeric/double_double.h"

namespace zevivad::math::correctly_rounded {

double exp(double x);
double log10(double x);
double pow(double x, double y);
double cos(double x);
// The companions' cube root (a volume's length): Newton's steps from the C
// library's root, then the neighbour whose cube is nearest x, decided by
// exact integer cubes of the midpoints; cbrt(-x) = -cbrt(x), cbrt(+-0) =
// +-0, cbrt(+-inf) = +-inf.
//   cbrt(27.0) -> 3.0,  cbrt(2.0) -> 0x1.428a2f98d728bp+0
double cbrt(double x);

namespace detail {
// The relative errors the evaluations are certain to stay below, and the
// bounds their rounding tests use: four times larger for the quick ones
// (pow's takes (1 + |y ln x|) times it), a thousand times for the careful
// ones.
// ln's quick evaluation is at its weakest, about 2^-66.5, for x just
// below 1 + 2^-7, where ln x is about r and the four roundings of r^3/3, a
// 2^-15.6 part of it, weigh most; exp's stays below 2^-68.
inline constexpr double kQuickErrorBelow = 0x1p-65;
inline constexpr double kQuickRoundingBound = 0x1p-63;
// cos's quick evaluation loses two bits more where sin r is the result and
// r lies between 1/128 and 3/128: there sin(1/64) + cos(1/64) sin(r - 1/64)
// cancels to half of its first term.
inline constexpr double kCosQuickErrorBelow = 0x1p-64;
inline constexpr double kCosQuickRoundingBound = 0x1p-62;
inline constexpr double kErrorBelow = 0x1p-90;
inline constexpr double kRoundingBound = 0x1p-80;

// The quick evaluations: exp(xh + xl) = value * 2^scale, value within
// [0.99, 2.01], ln x and cos x, as the careful ones below take their
// arguments.
DoubleDouble expQuick(double xh, double xl, int& scale);
DoubleDouble lnQuick(double x);
bool cosQuick(double x, DoubleDouble& value);

// exp(xh + xl) = value * 2^scale, value within [0.99, 2.01]; for
// -709 <= xh <= 710 and |xl| <= 2^-40.
DoubleDouble expApproximation(double xh, double xl, int& scale);
// ln x for a positive finite x.
DoubleDouble lnApproximation(double x);
// cos x for 2^-27 <= |x| < 2^20; false where x lies so near an odd multiple
// of pi / 2 (within 2^-12, the quick one within 2^-36) that the reduced
// argument leaves the bound in doubt.
bool cosApproximation(double x, DoubleDouble& value);
}  // namespace detail

}  // namespace zevivad::math::correctly_rounded
