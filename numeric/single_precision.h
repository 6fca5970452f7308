#pragma once
// The decimal constants of the method's formulas are single-precision
// numbers used in double-precision arithmetic: the literal is rounded once
// to the nearest IEEE 754 binary32 value, and that value, widened to double,
// is what a formula multiplies or compares with.
//
//   sp(0.4425f)  -> 0.4424999952316284
//   sp(0.55f)    -> 0.550000011920929     (Froude-number limit)
//   sp(0.5144f)  -> 0.5144000053405762    (m/s per knot)
//   sp(1726.91f) -> 1726.9100341796875
//
// The argument must be a float literal: the compiler rounds it once, as the
// method requires. A double argument would be rounded twice and is refused
// at compile time; so is an integer (write integers and halves as plain
// doubles, they are exact either way).

namespace zevivad {

constexpr double sp(float literal) { return static_cast<double>(literal); }
double sp(double) = delete;
double sp(long double) = delete;

// Standard gravity, 9.80665 m/s², as the method uses it.
inline constexpr double g = sp(9.80665f);

// The method's stand-in for pi wherever it divides by 2 pi.
inline constexpr double pi3_1416 = sp(3.1416f);

// One knot in m/s.
inline constexpr double knot = sp(0.5144f);

}  // namespace zevivad
