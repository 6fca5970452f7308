#pragma once
// Double-double arithmetic: a value held as the unevaluated sum hi + lo of
// two doubles, with |lo| <= ulp(hi) / 2, about 106 bits. The error-free
// transformations are Knuth's two-sum, Dekker's fast two-sum and Dekker's
// product with Veltkamp's split, written in plain double operations (no
// fused multiply-add), so they give the same bits on every IEEE machine.
//
// Every operand must stay below 2^995 in magnitude (the split multiplies by
// 2^27 + 1) and away from the subnormal range where an error term would
// underflow; the callers in elementary_functions.cpp keep them so.
//
//   twoSum(1.0, 0x1p-60)      -> {1.0, 0x1p-60}
//   twoProduct(0x1.8p0, 3.0)  -> {4.5, 0.0}
//   twoProduct(1 + 2^-30, 1 + 2^-30) -> {1 + 2^-29, 2^-60}

#include <cfloat>

// The transformations are exact only if each operation rounds once to
// double: no wider intermediate precision (as the x87 unit has).
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round every operation to double");

namespace zevivad::math {

struct DoubleDouble {
  double hi;
  double lo;
};

// s + e == a + b exactly, s the rounded sum.
inline DoubleDouble twoSum(double a, double b) {
  double s = a + b;
  double bb = s - a;
  double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

// As twoSum, for |a| >= |b| (or a == 0).
inline DoubleDouble fastTwoSum(double a, double b) {
  double s = a + b;
  double e = b - (s - a);
  return {s, e};
}

// p + e == a * b exactly, p the rounded product.
inline DoubleDouble twoProduct(double a, double b) {
  const double splitter = 134217729.0;  // 2^27 + 1
  double p = a * b;
  double ca = splitter * a;
  double ah = ca - (ca - a);
  double al = a - ah;
  double cb = splitter * b;
  double bh = cb - (cb - b);
  double bl = b - bh;
  double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  return {p, e};
}

// p + e == a * a exactly, one split fewer than twoProduct(a, a).
inline DoubleDouble twoSquare(double a) {
  const double splitter = 134217729.0;  // 2^27 + 1
  double p = a * a;
  double ca = splitter * a;
  double ah = ca - (ca - a);
  double al = a - ah;
  double e = ((ah * ah - p) + 2.0 * ah * al) + al * al;
  return {p, e};
}

// a * b, relative error below 2^-103.
inline DoubleDouble multiply(DoubleDouble a, DoubleDouble b) {
  DoubleDouble p = twoProduct(a.hi, b.hi);
  double lo = p.lo + (a.hi * b.lo + a.lo * b.hi);
  return fastTwoSum(p.hi, lo);
}

// a * b for a double b.
inline DoubleDouble multiply(DoubleDouble a, double b) {
  DoubleDouble p = twoProduct(a.hi, b);
  double lo = p.lo + a.lo * b;
  return fastTwoSum(p.hi, lo);
}

// a + b, relative error below 2^-104 of |a| + |b| whatever the signs.
inline DoubleDouble add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble s = twoSum(a.hi, b.hi);
  DoubleDouble t = twoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = fastTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return fastTwoSum(s.hi, s.lo);
}

// a + b for a double b.
inline DoubleDouble add(DoubleDouble a, double b) {
  DoubleDouble s = twoSum(a.hi, b);
  s.lo += a.lo;
  return fastTwoSum(s.hi, s.lo);
}

}  // namespace zevivad::math
