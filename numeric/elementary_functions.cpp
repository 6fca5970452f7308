#include "numeric/elementary_functions.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include <cmath>

#include "numeric/elementary_tables.h"
#include "numeric/kept_results.h"
#include "numeric/multiprecision.h"
#include "numeric/wide_integer.h"

namespace zevivad::math::correctly_rounded {

namespace {

using namespace zevivad::math::tables;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 in magnitude
// to the nearest integer.
constexpr double kShifter = 0x1.8p52;

// exp overflows above ln(2^1024 - 2^970) = 709.7827128933840; it rounds to
// zero below ln(2^-1075) = -745.1332191019412 and is subnormal below
// ln(2^-1022) = -708.3964185322641.
constexpr double kExpOverflowsAbove = 709.79;
constexpr double kExpVanishesBelow = -745.2;
constexpr double kExpNormalFrom = -708.0;

inline std::uint64_t bitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

inline double fromBits(std::uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

inline double magnitude(double x) { return fromBits(bitsOf(x) & 0x7fffffffffffffffULL); }

inline DoubleDouble negated(DoubleDouble a) { return {-a.hi, -a.lo}; }

// The rounding of v to a double, if every value within v.hi * bound of it
// rounds alike (both ends of the interval round to the same double; the
// rounding is monotonic, so everything between does too).
inline bool roundsSurely(DoubleDouble v, double bound, double& rounded) {
  double error = magnitude(v.hi) * bound;
  double up = v.hi + (v.lo + error);
  double down = v.hi + (v.lo - error);
  rounded = up;
  return up == down;
}

// v * 2^scale for a normal v: +-inf past the largest double. The callers
// keep the result out of the subnormal range.
inline double scaled(double v, int scale) {
  std::uint64_t bits = bitsOf(v);
  int exponent = static_cast<int>((bits >> 52) & 0x7ff) + scale;
  if (exponent >= 0x7ff) return v < 0.0 ? -kInfinity : kInfinity;
  return fromBits(bits + (static_cast<std::uint64_t>(static_cast<std::int64_t>(scale)) << 52));
}

// exp(r) - 1 for |r| <= 2^-13.4: r + r^2 (1/2 + r/6 + r^2/24 + ... + r^5/5040).
DoubleDouble expm1Small(DoubleDouble r) {
  double rh = r.hi;
  double w = 1.0 / 24.0 + rh * (1.0 / 120.0 + rh * (1.0 / 720.0 + rh * (1.0 / 5040.0)));
  DoubleDouble g = add(multiply(kSixth, rh), rh * (rh * w) + r.lo * (1.0 / 6.0));
  DoubleDouble h = add(g, 0.5);
  DoubleDouble square = twoSquare(rh);
  square = fastTwoSum(square.hi, square.lo + 2.0 * rh * r.lo);
  return add(r, multiply(square, h));
}

// ln(1 + r) for |r| <= 2^-15.9: r - r^2/2 + r^3 (1/3 - r/4 + r^2/5 - r^3/6 + r^4/7).
DoubleDouble log1pSmall(DoubleDouble r) {
  double rh = r.hi;
  double w = rh * (0.2 + rh * (-1.0 / 6.0 + rh * (1.0 / 7.0)));
  DoubleDouble v = twoSum(-0.25, w);
  DoubleDouble q = add(kThird, multiply(r, v));
  DoubleDouble square = multiply(r, r);
  DoubleDouble cube = multiply(square, r);
  DoubleDouble sum = add(r, DoubleDouble{-0.5 * square.hi, -0.5 * square.lo});
  return add(sum, multiply(cube, q));
}

// sin t and cos t for |t| <= 2^-7.
void sinCosSmall(DoubleDouble t, DoubleDouble& sine, DoubleDouble& cosine) {
  DoubleDouble t2 = multiply(t, t);
  double s2 = t2.hi;
  double s3 = -1.0 / 5040.0 + s2 * (1.0 / 362880.0 - s2 * (1.0 / 39916800.0));
  DoubleDouble sinTail = add(kOneBy120, s2 * s3);
  sinTail = add(negated(kSixth), multiply(t2, sinTail));
  sine = add(t, multiply(multiply(t2, t), sinTail));

  double c2 = -1.0 / 720.0 + s2 * (1.0 / 40320.0 + s2 * (-1.0 / 3628800.0 + s2 * (1.0 / 479001600.0)));
  DoubleDouble cosTail = add(kOneBy24, multiply(t2, c2));
  DoubleDouble head = add(DoubleDouble{1.0, 0.0}, DoubleDouble{-0.5 * t2.hi, -0.5 * t2.lo});
  cosine = add(head, multiply(multiply(t2, t2), cosTail));
}

// Whether y is an odd integer (|y| >= 2^53 is always even).
inline bool isOddInteger(double y) {
  double a = magnitude(y);
  if (a >= 0x1p53 || a < 1.0) return false;
  std::int64_t whole = static_cast<std::int64_t>(a);
  return static_cast<double>(whole) == a && (whole & 1) != 0;
}

inline bool isInteger(double y) {
  double a = magnitude(y);
  if (a >= 0x1p52) return true;
  return static_cast<double>(static_cast<std::int64_t>(a)) == a;
}

// x = 2^e m for a positive finite x, with m in [1, 1.414) or in
// [0.707, 1), and i the top seven bits of x's mantissa (the index of both
// reductions' first table).
struct LogArgument {
  int e;
  int i;
  double m;
};

inline LogArgument splitLogArgument(double x) {
  int e = 0;
  if (x < 0x1p-1022) {
    x *= 0x1p54;
    e = -54;
  }
  std::uint64_t bits = bitsOf(x);
  e += static_cast<int>(bits >> 52) - 1023;
  int i = static_cast<int>((bits >> 45) & 127);
  std::uint64_t biased = 1023;
  if (i >= 53) {
    biased = 1022;
    e += 1;
  }
  return {e, i, fromBits((bits & 0x000fffffffffffffULL) | (biased << 52))};
}

// x = k pi/2 + r, |r| <= pi/4 (a little more at the rounding of k), for
// |x| < 2^20; r is within 2^-102 of x - k pi/2.
inline DoubleDouble reducedByHalfPi(double x, int& k) {
  double kd = (x * kTwoByPi + kShifter) - kShifter;
  k = static_cast<int>(kd);
  double a = x - kd * kHalfPi[0];  // exact: |k| < 2^20 and a 33-bit piece
  double b = kd * kHalfPi[1];
  double c = kd * kHalfPi[2];
  DoubleDouble d = twoProduct(kd, kHalfPi[3]);
  DoubleDouble s = twoSum(a, -b);
  DoubleDouble t = twoSum(s.hi, -c);
  return twoSum(t.hi, ((s.lo + t.lo) - d.hi) - d.lo);
}

// x = k pi/2 + j/64 + u, |u| <= 2^-7, with sin and cos of j/64; false
// where sin r is the result and |r| < least, so near an odd multiple of
// pi/2 that r's error of 2^-102 could be more than the evaluation's bound
// allows. cos x is then, by k's quadrant, cos r, -sin r, -cos r or sin r.
struct CosArgument {
  bool sine;
  bool negative;
  DoubleDouble u;
  DoubleDouble sinA;
  DoubleDouble cosA;
};

inline bool splitCosArgument(double x, double least, CosArgument& a) {
  int k;
  DoubleDouble r = reducedByHalfPi(x, k);
  a.sine = (k & 1) != 0;
  if (a.sine && magnitude(r.hi) < least) return false;
  int quadrant = k & 3;
  a.negative = quadrant == 1 || quadrant == 2;
  double jd = (r.hi * 64.0 + kShifter) - kShifter;
  int j = static_cast<int>(jd);
  a.u = twoSum(r.hi - jd * (1.0 / 64.0), r.lo);  // r.hi - j/64 exact
  int index = j < 0 ? -j : j;
  a.sinA = j < 0 ? negated(kSinOfJBy64[index]) : kSinOfJBy64[index];
  a.cosA = kCosOfJBy64[index];
  return true;
}

inline bool cosQuickInline(double x, DoubleDouble& value) {
  CosArgument a;
  if (!splitCosArgument(x, 0x1p-36, a)) return false;  // 2^-102 / 2^-36: 2^-66
  // cos u - 1 and sin u - u in double.
  double uh = a.u.hi;
  double u2 = uh * uh;
  double cosU = u2 * (-0.5 + u2 * (1.0 / 24.0 + u2 * (-1.0 / 720.0 + u2 * (1.0 / 40320.0)))) - uh * a.u.lo;
  double sinU = a.u.lo + uh * u2 * (-1.0 / 6.0 + u2 * (1.0 / 120.0 - u2 * (1.0 / 5040.0)));
  const DoubleDouble& sinA = a.sinA;
  const DoubleDouble& cosA = a.cosA;
  DoubleDouble result;
  if (a.sine) {  // sin r = sin a + sin a (cos u - 1) + cos a sin u
    DoubleDouble p = twoProduct(cosA.hi, uh);
    double small = sinA.lo + sinA.hi * cosU + (p.lo + cosA.hi * sinU + cosA.lo * uh);
    DoubleDouble sum = twoSum(sinA.hi, p.hi);
    result = fastTwoSum(sum.hi, sum.lo + small);
  } else {  // cos r = cos a + cos a (cos u - 1) - sin a sin u
    DoubleDouble p = twoProduct(sinA.hi, uh);
    double small = cosA.lo + cosA.hi * cosU - (p.lo + sinA.hi * sinU + sinA.lo * uh);
    DoubleDouble sum = twoSum(cosA.hi, -p.hi);
    result = fastTwoSum(sum.hi, sum.lo + small);
  }
  value = a.negative ? negated(result) : result;
  return true;
}

inline DoubleDouble lnQuickInline(double x) {
  LogArgument a = splitLogArgument(x);
  // r = m c1 - 1, |r| < 2^-7, to 2^-86: m = head + tail with a 33-bit head,
  // whose product with the 20-bit c1 is exact; ln x = e ln 2 - ln c1 + ln(1 + r).
  double c1 = kLogReciprocal1[a.i];
  double mHead = (a.m + 0x1.8p20) - 0x1.8p20;
  DoubleDouble r = twoSum(mHead * c1 - 1.0, (a.m - mHead) * c1);
  double rh = r.hi;
  // ln(1 + r) = r - r^2/2 + r^3 (1/3 - r/4 + ... + r^8/11), the square exact;
  // the polynomial in Estrin's order, for a shorter chain of dependent steps.
  double r2 = rh * rh;
  double r4 = r2 * r2;
  double q = ((1.0 / 3.0 - 0.25 * rh) + r2 * (0.2 - rh * (1.0 / 6.0))) +
             r4 * (((1.0 / 7.0 - 0.125 * rh) + r2 * (1.0 / 9.0 - 0.1 * rh)) + r4 * (1.0 / 11.0));
  double tail = r2 * rh * q;
  // r^2 = h^2 + t (h + r) with h, r rounded to a multiple of 2^-33: h^2 exact.
  double h = (rh + 0x1.8p19) - 0x1.8p19;
  double squareHi = h * h;
  double squareLo = (rh - h) * (h + rh);
  DoubleDouble s = fastTwoSum(rh, -0.5 * squareHi);
  double lo = s.lo + (r.lo - (0.5 * squareLo + rh * r.lo) + tail);
  // The sums need no two-sum: e ln 2, -ln c1 and ln(1 + r) each exceed the
  // next in magnitude, or the larger is zero (e = 0, c1 = 1).
  double ed = static_cast<double>(a.e);
  DoubleDouble head = fastTwoSum(ed * kLn2Head, kLogMinusLn1[a.i].hi);
  DoubleDouble sum = fastTwoSum(head.hi, s.hi);
  lo = lo + ((head.lo + sum.lo) + (kLogMinusLn1[a.i].lo + ed * kLn2Tail.hi));
  return fastTwoSum(sum.hi, lo);
}

// With a low part (pow's y ln x) or without (exp's x).
template <bool kLowPart>
inline DoubleDouble expQuickInline(double xh, double xl, int& scale) {
  // x = (128 m + j) ln2/128 + r: exp x = 2^m 2^(j/128) exp r, |r| <= 2^-8.5.
  double nd = (xh * kInvLn2Times128 + kShifter) - kShifter;
  int n = static_cast<int>(nd);
  double a = xh - nd * kLn2By128[0];  // exact: nd * head has at most 53 bits
  DoubleDouble r = twoSum(a, -(nd * kLn2By128[1]));
  if (kLowPart) r = twoSum(r.hi, r.lo + xl);
  double rh = r.hi;
  double rl = r.lo;
  // exp r - 1 = rh + rl + rh^2 (1/2 + rh/6 + ... + rh^5/5040) + rh rl, the
  // polynomial in Estrin's order.
  double r2 = rh * rh;
  double q = r2 * ((0.5 + rh * (1.0 / 6.0)) +
                   r2 * ((1.0 / 24.0 + rh * (1.0 / 120.0)) + r2 * (1.0 / 720.0 + rh * (1.0 / 5040.0)))) +
             rh * rl;
  // 2^(j/128) exp r = (th + tl)(1 + rh + rl + q), rh = head + tail with a
  // 25-bit head (a multiple of 2^-33) whose product with th is exact.
  int j = n & 127;
  scale = n >> 7;
  double th = kExp2By128Head[j];
  double tl = kExp2By128Tail[j];
  double head = (rh + 0x1.8p19) - 0x1.8p19;
  DoubleDouble sum = fastTwoSum(th, th * head);
  double rest = th * ((rh - head) + (rl + q)) + tl * (1.0 + (rh + q));
  return fastTwoSum(sum.hi, sum.lo + rest);
}

}  // namespace

namespace detail {

bool cosQuick(double x, DoubleDouble& value) { return cosQuickInline(x, value); }

DoubleDouble lnQuick(double x) { return lnQuickInline(x); }

DoubleDouble expQuick(double xh, double xl, int& scale) { return expQuickInline<true>(xh, xl, scale); }

DoubleDouble expApproximation(double xh, double xl, int& scale) {
  // x = n ln2/4096 + r, n = 4096 m + 64 j1 + j2: exp x = 2^m 2^(j1/64) 2^(j2/4096) exp r.
  double nd = (xh * kInvLn2Times4096 + kShifter) - kShifter;
  int n = static_cast<int>(nd);
  double a = xh - nd * kLn2By4096[0];  // exact: nd * piece has at most 53 bits
  double b = nd * kLn2By4096[1];       // exact
  DoubleDouble c = twoProduct(nd, kLn2By4096[2]);
  DoubleDouble s = twoSum(a, -b);
  DoubleDouble r = twoSum(s.hi, ((s.lo - c.hi) - c.lo) + xl);
  int j = n & 4095;
  scale = n >> 12;
  DoubleDouble table = multiply(kExp2By64[j >> 6], kExp2By4096[j & 63]);
  return add(table, multiply(table, expm1Small(r)));
}

DoubleDouble lnApproximation(double x) {
  LogArgument a = splitLogArgument(x);
  int e = a.e;
  int i = a.i;
  double m = a.m;

  // r1 = m c1 - 1 exactly, |r1| < 2^-7.
  double c1 = kLogReciprocal1[i];
  DoubleDouble p = twoProduct(m, c1);
  DoubleDouble r1 = twoSum(p.hi - 1.0, p.lo);
  // r2 = (1 + r1) c2 - 1, |r2| < 2^-15.9.
  int k = static_cast<int>((r1.hi * 0x1p15 + kShifter) - kShifter);
  double c2 = kLogReciprocal2[k + 260];
  DoubleDouble q = twoProduct(c2, r1.hi);
  DoubleDouble r2 = twoSum(c2 - 1.0, q.hi);
  r2 = twoSum(r2.hi, r2.lo + (q.lo + c2 * r1.lo));

  DoubleDouble sum = add(kLogMinusLn2[k + 260], log1pSmall(r2));
  sum = add(kLogMinusLn1[i], sum);
  double ed = static_cast<double>(e);
  DoubleDouble eLn2 = add(multiply(kLn2Tail, ed), ed * kLn2Head);
  return add(eLn2, sum);
}

bool cosApproximation(double x, DoubleDouble& value) {
  CosArgument a;
  if (!splitCosArgument(x, 0x1p-12, a)) return false;  // 2^-102 / 2^-12: 2^-90
  DoubleDouble sinU, cosU;
  sinCosSmall(a.u, sinU, cosU);
  DoubleDouble result = a.sine ? add(multiply(a.sinA, cosU), multiply(a.cosA, sinU))
                               : add(multiply(a.cosA, cosU), negated(multiply(a.sinA, sinU)));
  value = a.negative ? negated(result) : result;
  return true;
}

}  // namespace detail

double exp(double x) {
  if (x != x) return x + x;
  if (x > kExpOverflowsAbove) return kInfinity;
  if (x < kExpVanishesBelow) return 0.0;
  if (x < kExpNormalFrom) return multiprecision::exp(x);
  int scale;
  double rounded;
  DoubleDouble value = expQuickInline<false>(x, 0.0, scale);
  if (roundsSurely(value, detail::kQuickRoundingBound, rounded)) return scaled(rounded, scale);
  value = detail::expApproximation(x, 0.0, scale);
  if (roundsSurely(value, detail::kRoundingBound, rounded)) return scaled(rounded, scale);
  return multiprecision::exp(x);
}

double log10(double x) {
  if (x != x) return x + x;
  if (x < 0.0) return (x - x) / (x - x);
  if (x == 0.0) return -kInfinity;
  if (x == kInfinity) return x;
  double rounded;
  DoubleDouble value = multiply(lnQuickInline(x), kInvLn10);
  if (roundsSurely(value, detail::kQuickRoundingBound, rounded)) return rounded;
  value = multiply(detail::lnApproximation(x), kInvLn10);
  if (roundsSurely(value, detail::kRoundingBound, rounded)) return rounded;
  return multiprecision::log10(x);
}

namespace {

// pow for every x and y but a positive normal x and a finite y below 2^64
// in magnitude: zeros, infinities, NaNs, negative and subnormal bases, huge
// exponents. A negative base with a whole y and a subnormal base go on to
// powOrdinary with the magnitude.
double powOrdinary(double x, double ax, double y, bool negative);

[[gnu::noinline]] double powSpecial(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (x != x || y != y) return x + y;
  bool negative = false;
  double ax = magnitude(x);
  if (bitsOf(x) >> 63) {
    if (x != 0.0 && ax != kInfinity && !isInteger(y)) return (x - x) / (x - x);
    negative = isOddInteger(y);
  }
  double zero = negative ? -0.0 : 0.0;
  double infinity = negative ? -kInfinity : kInfinity;
  if (ax == 0.0) return y > 0.0 ? zero : infinity;
  if (ax == kInfinity) return y > 0.0 ? infinity : zero;
  if (magnitude(y) == kInfinity) {
    if (ax == 1.0) return 1.0;
    return (ax > 1.0) == (y > 0.0) ? kInfinity : 0.0;
  }
  // |y| >= 2^64 is an even whole number; with |x| != 1 it puts |y ln |x||
  // above 2^11, far past either end.
  if (magnitude(y) >= 0x1p64) {
    if (ax == 1.0) return 1.0;
    return (ax > 1.0) == (y > 0.0) ? kInfinity : 0.0;
  }
  return powOrdinary(x, ax, y, negative);
}

}  // namespace

namespace {

// The powers computed last, by the bits of x and y: a study computes the
// same powers variant after variant (the diagram's polynomials at its
// points, the terms of a length it does not vary), and a power is a
// function of its arguments alone. Only the ordinary case is kept, whose
// computation raises no flag but inexact and underflow.
struct PowerMemo {
  struct Entry {
    std::uint64_t x = 0, y = 0;  // x = 0 is never kept: an empty entry
    double result = 0;
  };
  std::array<Entry, 1024> entries{};
};
// On the heap, made by the first power a thread computes: a thread that
// computes none (a server's connection) carries only the pointer.
thread_local std::unique_ptr<PowerMemo> powerMemo;

}  // namespace

double pow(double x, double y) {
  // A positive normal x and a finite y below 2^64 in magnitude, first.
  if (bitsOf(x) - 0x0010000000000000ULL < 0x7fe0000000000000ULL && magnitude(y) < 0x1p64) {
    if (!keepingResults()) return powOrdinary(x, x, y, false);
    const std::uint64_t xb = bitsOf(x), yb = bitsOf(y);
    if (!powerMemo) powerMemo = std::make_unique<PowerMemo>();
    PowerMemo::Entry& e = powerMemo->entries[((xb * 0x9E3779B97F4A7C15ULL) ^ (yb * 0xC2B2AE3D27D4EB4FULL)) >> 54];
    if (e.x == xb && e.y == yb) return e.result;
    const double result = powOrdinary(x, x, y, false);
    e = {xb, yb, result};
    return result;
  }
  return powSpecial(x, y);
}

namespace {

double powOrdinary(double x, double ax, double y, bool negative) {
  if (y == 0.0 || ax == 1.0) return negative ? -1.0 : 1.0;
  double zero = negative ? -0.0 : 0.0;
  double infinity = negative ? -kInfinity : kInfinity;
  // Whole powers the method takes most (its polynomials' terms), exactly:
  // x^1 and x^2 and 1/x round once, x^3 and x^4 are within 2^-100 in
  // double-double; the ranges keep every step clear of overflow and of
  // error terms in the subnormal range.
  if (y == 1.0) return x;
  if (y == 2.0 && ax < 0x1p500) return x * x;
  if (y == -1.0 && ax > 0x1p-1000 && ax < 0x1p1000) return 1.0 / x;
  if ((y == 3.0 || y == 4.0) && ax > 0x1p-200 && ax < 0x1p200) {
    DoubleDouble square = twoProduct(ax, ax);
    DoubleDouble power = y == 3.0 ? multiply(square, ax) : multiply(square, square);
    double rounded;
    if (roundsSurely(power, detail::kRoundingBound, rounded)) return negative ? -rounded : rounded;
    return multiprecision::pow(x, y);
  }

  // x^y = exp(y ln x): an error of ln x relative e makes one of |y ln x| e.
  DoubleDouble ln = lnQuickInline(ax);
  DoubleDouble t = twoProduct(y, ln.hi);
  t = fastTwoSum(t.hi, t.lo + y * ln.lo);
  if (t.hi > kExpOverflowsAbove) return infinity;
  if (t.hi < kExpVanishesBelow) return zero;
  if (t.hi < kExpNormalFrom) return multiprecision::pow(x, y);
  int scale;
  double rounded;
  DoubleDouble value = expQuickInline<true>(t.hi, t.lo, scale);
  double bound = (1.0 + magnitude(t.hi)) * detail::kQuickRoundingBound;
  if (!roundsSurely(value, bound, rounded)) {
    ln = detail::lnApproximation(ax);
    t = twoProduct(y, ln.hi);
    t = fastTwoSum(t.hi, t.lo + y * ln.lo);
    value = detail::expApproximation(t.hi, t.lo, scale);
    if (!roundsSurely(value, detail::kRoundingBound, rounded)) return multiprecision::pow(x, y);
  }
  return scaled(negative ? -rounded : rounded, scale);
}

}  // namespace

double cos(double x) {
  double ax = magnitude(x);
  if (!(ax < kInfinity)) return x - x;
  if (ax < 0x1p-27) return 1.0;
  if (ax >= 0x1p20) return multiprecision::cos(x);
  DoubleDouble value;
  double rounded;
  if (cosQuickInline(x, value) && roundsSurely(value, detail::kCosQuickRoundingBound, rounded)) return rounded;
  if (detail::cosApproximation(x, value) && roundsSurely(value, detail::kRoundingBound, rounded)) return rounded;
  return multiprecision::cos(x);
}

namespace {

// Whether m^3 < a 2^shift, for m below 2^54 and a below 2^53: the cube in
// three 64-bit words against a 2^shift, shift from 107 to 109.
bool cubeBelow(std::uint64_t m, std::uint64_t a, int shift) {
  const u128 square = static_cast<u128>(m) * m;  // below 2^108
  const u128 low = static_cast<u128>(static_cast<std::uint64_t>(square)) * m;
  const u128 high = static_cast<u128>(static_cast<std::uint64_t>(square >> 64)) * m + (low >> 64);
  const u128 right = static_cast<u128>(a) << (shift - 64);  // a 2^shift = right 2^64, below 2^110
  return high < right;  // the cube's low word can only add to it
}

}  // namespace

double cbrt(double x) {
  if (x == 0.0 || !(magnitude(x) < kInfinity)) return x + x;
  const bool negative = x < 0.0;
  // |x| = a 2^(3k) with a in [1, 8), exactly.
  int e;
  const double fraction = std::frexp(magnitude(x), &e);  // in [0.5, 1)
  int k = (e - 1) >= 0 ? (e - 1) / 3 : -((-(e - 1) + 2) / 3);
  const double a = std::ldexp(fraction, e - 3 * k);  // in [1, 8)
  // The root of a, in [1, 2), to about an ulp: Newton's steps from the C
  // library's root (whatever its last bits).
  double y = std::cbrt(a);
  y = y - (y * y * y - a) / (3.0 * y * y);
  // a = A / 2^52 with A a 53-bit integer times 1, 2 or 4 (s = 0, 1, 2).
  const int s = a >= 4.0 ? 2 : a >= 2.0 ? 1 : 0;
  const auto A = static_cast<std::uint64_t>(std::ldexp(a, 52 - s));
  // y = Y / 2^52; the midpoint above it is (2Y + 1) / 2^53, whose cube
  // against a is (2Y + 1)^3 against A 2^(107 + s).
  auto Y = static_cast<std::int64_t>(std::ldexp(y, 52));
  const std::int64_t top = std::int64_t{1} << 53;
  for (int step = 0; step < 4 && Y > (top >> 1) && !cubeBelow(static_cast<std::uint64_t>(2 * Y - 1), A, 107 + s); ++step)
    --Y;  // the midpoint below is not below the root: Y - 1 is nearer
  for (int step = 0; step < 4 && Y < top && cubeBelow(static_cast<std::uint64_t>(2 * Y + 1), A, 107 + s); ++step)
    ++Y;  // the midpoint above is below the root
  const double root = std::ldexp(static_cast<double>(Y), k - 52);
  return negative ? -root : root;
}

}  // namespace zevivad::math::correctly_rounded
