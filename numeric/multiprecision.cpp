#include "numeric/multiprecision.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "numeric/kept_results.h"

// Each function is evaluated in fixed point: an integer V standing for
// V * 2^-W, with a bound E on its error in the same units that every step
// below proves for itself (each truncation of a product or a quotient
// costs at most one unit, and what an earlier error becomes through a
// later step is carried along). The value is returned when V - E and
// V + E round to the same double; otherwise W grows and the function is
// evaluated again (Ziv's strategy). exp, log10 and cos of a double other
// than the trivial ones are transcendental, so the interval always comes
// to round alike; pow's results that are exact midpoints of two doubles,
// where it never would, are found and rounded exactly first.

namespace zevivad::math::multiprecision {

namespace {

using Limb = std::uint32_t;
using Wide = std::uint64_t;

// ---------------------------------------------------------------------------
// Natural numbers, 32-bit limbs from the least significant, no leading zero
// limb (zero has none).
struct Natural {
  std::vector<Limb> limbs;

  Natural() = default;
  explicit Natural(std::uint64_t v) {
    while (v != 0) {
      limbs.push_back(static_cast<Limb>(v));
      v >>= 32;
    }
  }
  bool isZero() const { return limbs.empty(); }
  void trim() {
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  int bitLength() const {
    if (limbs.empty()) return 0;
    int n = static_cast<int>(limbs.size() - 1) * 32;
    for (Limb top = limbs.back(); top != 0; top >>= 1) ++n;
    return n;
  }
  bool bit(int i) const {
    const auto limb = static_cast<std::size_t>(i / 32);
    return limb < limbs.size() && ((limbs[limb] >> (i % 32)) & 1u) != 0;
  }
  // Whether any bit below i is set.
  bool anyBelow(int i) const {
    const auto whole = static_cast<std::size_t>(i / 32);
    for (std::size_t k = 0; k < whole && k < limbs.size(); ++k)
      if (limbs[k] != 0) return true;
    if (whole < limbs.size() && i % 32 != 0) return (limbs[whole] & ((Limb{1} << (i % 32)) - 1)) != 0;
    return false;
  }
  std::uint64_t low64() const {
    std::uint64_t v = 0;
    if (!limbs.empty()) v = limbs[0];
    if (limbs.size() > 1) v |= static_cast<std::uint64_t>(limbs[1]) << 32;
    return v;
  }
};

int compare(const Natural& a, const Natural& b) {
  if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
  for (std::size_t k = a.limbs.size(); k-- > 0;)
    if (a.limbs[k] != b.limbs[k]) return a.limbs[k] < b.limbs[k] ? -1 : 1;
  return 0;
}

Natural add(const Natural& a, const Natural& b) {
  const Natural& longer = a.limbs.size() >= b.limbs.size() ? a : b;
  const Natural& shorter = a.limbs.size() >= b.limbs.size() ? b : a;
  Natural r;
  r.limbs.resize(longer.limbs.size() + 1);
  Wide carry = 0;
  for (std::size_t k = 0; k < longer.limbs.size(); ++k) {
    carry += longer.limbs[k];
    if (k < shorter.limbs.size()) carry += shorter.limbs[k];
    r.limbs[k] = static_cast<Limb>(carry);
    carry >>= 32;
  }
  r.limbs.back() = static_cast<Limb>(carry);
  r.trim();
  return r;
}

// a - b for a >= b.
Natural subtract(const Natural& a, const Natural& b) {
  Natural r;
  r.limbs.resize(a.limbs.size());
  std::int64_t borrow = 0;
  for (std::size_t k = 0; k < a.limbs.size(); ++k) {
    std::int64_t d = static_cast<std::int64_t>(a.limbs[k]) - borrow;
    if (k < b.limbs.size()) d -= b.limbs[k];
    borrow = d < 0 ? 1 : 0;
    r.limbs[k] = static_cast<Limb>(d + (borrow << 32));
  }
  r.trim();
  return r;
}

Natural multiply(const Natural& a, const Natural& b) {
  if (a.isZero() || b.isZero()) return Natural();
  Natural r;
  r.limbs.assign(a.limbs.size() + b.limbs.size(), 0);
  for (std::size_t i = 0; i < a.limbs.size(); ++i) {
    Wide carry = 0;
    const Wide ai = a.limbs[i];
    for (std::size_t j = 0; j < b.limbs.size(); ++j) {
      carry += ai * b.limbs[j] + r.limbs[i + j];
      r.limbs[i + j] = static_cast<Limb>(carry);
      carry >>= 32;
    }
    r.limbs[i + b.limbs.size()] = static_cast<Limb>(carry);
  }
  r.trim();
  return r;
}

Natural multiplySmall(const Natural& a, Limb m) {
  Natural r;
  r.limbs.resize(a.limbs.size() + 1);
  Wide carry = 0;
  for (std::size_t k = 0; k < a.limbs.size(); ++k) {
    carry += static_cast<Wide>(a.limbs[k]) * m;
    r.limbs[k] = static_cast<Limb>(carry);
    carry >>= 32;
  }
  r.limbs.back() = static_cast<Limb>(carry);
  r.trim();
  return r;
}

// floor(a / d), d > 0.
Natural divideSmall(const Natural& a, Limb d) {
  Natural r;
  r.limbs.resize(a.limbs.size());
  Wide remainder = 0;
  for (std::size_t k = a.limbs.size(); k-- > 0;) {
    const Wide current = remainder << 32 | a.limbs[k];
    r.limbs[k] = static_cast<Limb>(current / d);
    remainder = current % d;
  }
  r.trim();
  return r;
}

Natural shiftLeft(const Natural& a, int n) {
  if (a.isZero()) return a;
  const auto words = static_cast<std::size_t>(n / 32);
  const int bits = n % 32;
  Natural r;
  r.limbs.assign(a.limbs.size() + words + 1, 0);
  for (std::size_t k = 0; k < a.limbs.size(); ++k) {
    const Wide v = static_cast<Wide>(a.limbs[k]) << bits;
    r.limbs[k + words] |= static_cast<Limb>(v);
    r.limbs[k + words + 1] |= static_cast<Limb>(v >> 32);
  }
  r.trim();
  return r;
}

// floor(a / 2^n).
Natural shiftRight(const Natural& a, int n) {
  const auto words = static_cast<std::size_t>(n / 32);
  if (words >= a.limbs.size()) return Natural();
  const int bits = n % 32;
  Natural r;
  r.limbs.resize(a.limbs.size() - words);
  for (std::size_t k = 0; k < r.limbs.size(); ++k) {
    Wide v = a.limbs[k + words] >> bits;
    if (bits != 0 && k + words + 1 < a.limbs.size()) v |= static_cast<Wide>(a.limbs[k + words + 1]) << (32 - bits);
    r.limbs[k] = static_cast<Limb>(v);
  }
  r.trim();
  return r;
}

// quotient = floor(a / b), remainder = a - quotient b; b > 0. Long
// division a bit at a time.
void divide(const Natural& a, const Natural& b, Natural& quotient, Natural& remainder) {
  quotient = Natural();
  remainder = a;
  if (compare(a, b) < 0) return;
  const int shift = a.bitLength() - b.bitLength();
  Natural part = shiftLeft(b, shift);
  quotient.limbs.assign(static_cast<std::size_t>(shift / 32 + 1), 0);
  for (int s = shift; s >= 0; --s) {
    if (compare(remainder, part) >= 0) {
      remainder = subtract(remainder, part);
      quotient.limbs[static_cast<std::size_t>(s / 32)] |= Limb{1} << (s % 32);
    }
    part = shiftRight(part, 1);
  }
  quotient.trim();
}

// ---------------------------------------------------------------------------
// Signed fixed-point numbers: (-1)^negative magnitude 2^-W, W the
// evaluation's.
struct Fixed {
  bool negative = false;
  Natural magnitude;
};

Fixed plus(const Fixed& a, const Fixed& b) {
  if (a.negative == b.negative) return {a.negative, add(a.magnitude, b.magnitude)};
  if (compare(a.magnitude, b.magnitude) >= 0) return {a.negative, subtract(a.magnitude, b.magnitude)};
  return {b.negative, subtract(b.magnitude, a.magnitude)};
}

Fixed negated(Fixed a) {
  a.negative = !a.negative;
  return a;
}

// A double as m 2^e, m a whole number of at most 53 bits (x finite, not 0).
struct Split {
  bool negative;
  std::uint64_t m;
  int e;
};

Split split(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t m = bits & 0x000fffffffffffffULL;
  int e = -1074;
  if (biased != 0) {
    m |= 0x0010000000000000ULL;
    e = biased - 1075;
  }
  return {(bits >> 63) != 0, m, e};
}

// m 2^e at scale W, exactly where e >= -W.
Natural scaled(std::uint64_t m, int e, int W) {
  const int shift = e + W;
  return shift >= 0 ? shiftLeft(Natural(m), shift) : shiftRight(Natural(m), -shift);
}

// The double nearest to n 2^e (ties to even), subnormal and overflowing
// results as IEEE rounds them.
double rounded(const Natural& n, int e) {
  if (n.isZero()) return 0.0;
  const int length = n.bitLength();
  const int top = length - 1 + e;  // the value lies in [2^top, 2^(top + 1))
  if (top > 1023) return HUGE_VAL;
  // The bits a double keeps: 53, fewer below 2^-1022 (its last bit is
  // 2^-1074 there), none below 2^-1075.
  int keep = top >= -1022 ? 53 : top + 1075;
  if (keep < 0) return 0.0;
  const int dropped = length - keep;
  std::uint64_t q;
  if (dropped <= 0) {
    q = n.low64() << -dropped;
  } else {
    q = shiftRight(n, dropped).low64();
    const bool half = n.bit(dropped - 1);
    if (half && ((q & 1u) != 0 || n.anyBelow(dropped - 1))) ++q;
  }
  return std::ldexp(static_cast<double>(q), e + dropped);
}

double rounded(const Fixed& v, int e) {
  const double r = rounded(v.magnitude, e);
  return v.negative ? -r : r;
}

// Whether v +- error (units of 2^e) round to the same double, which is then
// the result.
bool roundsAlike(const Fixed& v, std::uint64_t error, int e, double& result) {
  const Fixed bound{false, Natural(error)};
  const double low = rounded(plus(v, negated(bound)), e);
  const double high = rounded(plus(v, bound), e);
  std::uint64_t a, b;
  std::memcpy(&a, &low, sizeof a);
  std::memcpy(&b, &high, sizeof b);
  result = high;
  return a == b;
}

// ---------------------------------------------------------------------------
// Constants, each with its error bound in units of 2^-W.

// ln 2 = sum over j >= 1 of 1 / (j 2^j): each term truncated (one unit),
// the terms below one unit left out (together less than two).
Natural ln2Series(int W, std::uint64_t& error) {
  Natural sum;
  int j = 1;
  for (;; ++j) {
    const Natural term = divideSmall(shiftRight(shiftLeft(Natural(1), W), j), static_cast<Limb>(j));
    if (term.isZero()) break;
    sum = add(sum, term);
  }
  error = static_cast<std::uint64_t>(2 * j + 2);
  return sum;
}

// atanh(1/n) = sum over j >= 0 of 1 / ((2j + 1) n^(2j + 1)), or atan(1/n)
// with the terms' signs alternating; each power 2^W / n^(2j + 1) truncated
// (errors that shrink by n^2 a step, below 1.02 units each) and each term
// once more.
enum class Tangent { Hyperbolic, Circular };
Natural inverseTangentOfReciprocal(Tangent kind, Limb n, int W, std::uint64_t& error) {
  const bool alternating = kind == Tangent::Circular;
  Natural power = divideSmall(shiftLeft(Natural(1), W), n);
  Fixed sum;
  std::uint64_t j = 0;
  for (; !power.isZero(); ++j) {
    const Fixed term{alternating && (j & 1) != 0, divideSmall(power, static_cast<Limb>(2 * j + 1))};
    sum = plus(sum, term);
    power = divideSmall(power, n * n);
  }
  error = 3 * j + 3;
  return sum.magnitude;
}

// pi / 2 = 8 atan(1/5) - 2 atan(1/239).
Natural halfPiSeries(int W, std::uint64_t& error) {
  std::uint64_t e5, e239;
  const Natural a = multiplySmall(inverseTangentOfReciprocal(Tangent::Circular, 5, W, e5), 8);
  const Natural b = multiplySmall(inverseTangentOfReciprocal(Tangent::Circular, 239, W, e239), 2);
  error = 8 * e5 + 2 * e239;
  return subtract(a, b);
}

// A constant kept at the most bits a thread has asked for, and given at
// fewer by truncation: an error of e units at W' bits is below
// e 2^(W - W') + 1 units at W. Kept only where the thread keeps results
// (kept_results.h); otherwise computed each time.
class KeptConstant {
 public:
  explicit KeptConstant(Natural (*series)(int, std::uint64_t&)) : series_(series) {}
  Natural at(int W, std::uint64_t& error) {
    if (!keepingResults()) return series_(W, error);
    if (W > bits_) {
      bits_ = W;
      value_ = series_(W, error_);
    }
    const int dropped = bits_ - W;
    error = dropped >= 64 ? 2 : (error_ >> dropped) + 2;
    return dropped == 0 ? value_ : shiftRight(value_, dropped);
  }

 private:
  Natural (*series_)(int, std::uint64_t&);
  int bits_ = 0;
  Natural value_;
  std::uint64_t error_ = 0;
};

Natural ln2(int W, std::uint64_t& error) {
  thread_local KeptConstant kept(ln2Series);
  return kept.at(W, error);
}

Natural halfPi(int W, std::uint64_t& error) {
  thread_local KeptConstant kept(halfPiSeries);
  return kept.at(W, error);
}

// ln 10 = 3 ln 2 + ln(5/4) = 3 ln 2 + 2 atanh(1/9).
Natural ln10Series(int W, std::uint64_t& error) {
  std::uint64_t ln2Error, atanhError;
  const Natural L10 = add(multiplySmall(ln2Series(W, ln2Error), 3), shiftLeft(inverseTangentOfReciprocal(Tangent::Hyperbolic, 9, W, atanhError), 1));
  error = 3 * ln2Error + 2 * atanhError;
  return L10;
}

Natural ln10(int W, std::uint64_t& error) {
  thread_local KeptConstant kept(ln10Series);
  return kept.at(W, error);
}

// ---------------------------------------------------------------------------
// The evaluations at W bits after the point. Each returns V and E.

// exp z = 2^k exp r, r = z - k ln 2 in [0, 1.5); exp r = (exp(r / 2^s))^(2^s)
// with the series of exp(r / 2^s), all of whose terms are positive.
// z's error is zError units. The result is V 2^(k - W - s).
struct Scaled {
  Fixed value;
  std::uint64_t error;
  int exponent;  // the result is value 2^exponent
};

Scaled expOf(const Fixed& z, std::uint64_t zError, int W) {
  constexpr int s = 12;
  std::uint64_t ln2Error;
  const Natural L = ln2(W, ln2Error);
  // k from a double near z: z / ln 2 to within 2^-40, less one, so that r
  // is positive; then r is moved into [0, 1.5) by whole ln 2.
  const int dropped = z.magnitude.bitLength() > 64 ? z.magnitude.bitLength() - 64 : 0;
  const double zd = std::ldexp(static_cast<double>(shiftRight(z.magnitude, dropped).low64()), dropped - W);
  long k = static_cast<long>(std::floor((z.negative ? -zd : zd) / 0.6931471805599453)) - 1;
  Fixed r;
  for (;;) {
    const Fixed kL{k < 0, multiplySmall(L, static_cast<Limb>(k < 0 ? -k : k))};
    r = plus(z, negated(kL));
    if (r.negative && !r.magnitude.isZero()) {
      --k;
      continue;
    }
    if (compare(r.magnitude, multiplySmall(shiftLeft(Natural(1), W), 3)) >= 0) {  // r >= 1.5, twice
      ++k;
      continue;
    }
    break;
  }
  const std::uint64_t rError = zError + static_cast<std::uint64_t>(k < 0 ? -k : k) * ln2Error;
  // The series at scale W + s: r's integer read at that scale is r / 2^s.
  const int Ws = W + s;
  const Natural& R = r.magnitude;
  const Natural one = shiftLeft(Natural(1), Ws);
  Natural term = one;
  Natural sum = one;
  std::uint64_t terms = 0;
  for (Limb j = 1; !term.isZero(); ++j, ++terms) {
    term = divideSmall(shiftRight(multiply(term, R), Ws), j);
    sum = add(sum, term);
  }
  // Each term is within three units of its value, the series' tail below
  // two; squaring doubles a relative error and adds a unit, s times.
  for (int i = 0; i < s; ++i) sum = shiftRight(multiply(sum, sum), Ws);
  // exp r < 4.5, so a relative error of u units of 2^-Ws is at most 4.5 u
  // units of the result; r's error of rError units of 2^-W is 2^s rError
  // units of 2^-Ws, and exp(r + d) = exp r (1 + 1.01 d) for such small d.
  const std::uint64_t error = (std::uint64_t{1} << s) * (3 * terms + 8) * 5 + (std::uint64_t{1} << s) * (rError + 1) * 5;
  return {{false, sum}, error, static_cast<int>(k) - Ws};
}

// ln x for a positive finite x: x = m 2^e, m in [0.75, 1.5); ln m =
// 2 atanh t, t = (m - 1) / (m + 1), |t| <= 0.2.
Fixed lnOf(double x, int W, std::uint64_t& error) {
  const Split d = split(x);
  const int length = Natural(d.m).bitLength();
  int e = d.e + length - 1;  // x = (d.m / 2^(length - 1)) 2^e, the first factor in [1, 2)
  // m >= 1.5: d.m 2 >= 3 2^(length - 1)
  const bool halve = 2 * d.m >= 3 * (std::uint64_t{1} << (length - 1));
  if (halve) ++e;
  const Natural M = scaled(d.m, -(length - 1) - (halve ? 1 : 0), W);
  const Natural one = shiftLeft(Natural(1), W);
  const bool below = compare(M, one) < 0;
  const Natural difference = below ? subtract(one, M) : subtract(M, one);
  Natural T, unused;
  divide(shiftLeft(difference, W), add(M, one), T, unused);  // within one unit
  const Natural T2 = shiftRight(multiply(T, T), W);           // within 1 + 2 |t| units
  Natural power = T;
  Natural sum;
  std::uint64_t j = 0;
  for (; !power.isZero(); ++j) {
    sum = add(sum, divideSmall(power, static_cast<Limb>(2 * j + 1)));
    power = shiftRight(multiply(power, T2), W);
  }
  // Each power within three units (t^2 <= 0.04 shrinks what came before),
  // each term one more, the tail below one; t's own unit is 1.05 units of
  // atanh; twice all of it for ln m.
  Fixed lnM{below, shiftLeft(sum, 1)};
  std::uint64_t lnError = 2 * (4 * j + 4);
  std::uint64_t ln2Error;
  const Natural L = ln2(W, ln2Error);
  const Fixed eL{e < 0, multiplySmall(L, static_cast<Limb>(e < 0 ? -e : e))};
  error = lnError + static_cast<std::uint64_t>(e < 0 ? -e : e) * ln2Error;
  return plus(eL, lnM);
}

// cos x for a finite x with 2^-27 <= |x|: |x| = k pi/2 + r, |r| <= pi/4,
// then by k's quadrant cos r, -sin r, -cos r or sin r, each by its series.
Fixed cosOf(double x, int W, std::uint64_t& error) {
  const Split d = split(x);
  Fixed r{false, scaled(d.m, d.e, W)};
  std::uint64_t rError = 0;
  unsigned quadrant = 0;
  if (std::fabs(x) > 0.78) {
    // pi/2 to so many more bits that k times its error stays below a unit.
    const int extra = (d.e + 53 > 0 ? d.e + 53 : 0) + 64;
    const int Wp = W + extra;
    std::uint64_t piError;
    const Natural P = halfPi(Wp, piError);
    Natural k, remainder;
    divide(scaled(d.m, d.e, Wp), P, k, remainder);
    bool negative = false;
    if (compare(shiftLeft(remainder, 1), P) > 0) {
      remainder = subtract(P, remainder);
      negative = true;
      k = add(k, Natural(1));
    }
    quadrant = static_cast<unsigned>(k.low64() & 3u);
    r = {negative, shiftRight(remainder, extra)};
    // k < 2^(extra - 64 + 1), its error times piError units of 2^-Wp is
    // below piError 2^-63 units of 2^-W; the truncation one more.
    rError = 2;
  }
  const Natural R2 = shiftRight(multiply(r.magnitude, r.magnitude), W);  // within 1 + 2 rError units
  const bool sine = (quadrant & 1u) != 0;
  Natural term = sine ? r.magnitude : shiftLeft(Natural(1), W);
  Fixed sum{false, term};
  std::uint64_t j = 1;
  for (; !term.isZero(); ++j) {
    const Limb divisor = sine ? static_cast<Limb>((2 * j) * (2 * j + 1)) : static_cast<Limb>((2 * j - 1) * (2 * j));
    term = divideSmall(shiftRight(multiply(term, R2), W), divisor);
    sum = plus(sum, Fixed{(j & 1) != 0, term});
  }
  // Each term within three units, the tail below one, r^2's error (its
  // terms' sum of j r^(2j - 2) / (2j)! is below 1) and r's.
  error = 3 * j + 4 + (1 + 2 * rError) + rError;
  const bool negative = (quadrant == 1 || quadrant == 2) != (sine && r.negative);
  sum.negative = sum.magnitude.isZero() ? false : (negative != sum.negative);
  return sum;
}

// The precisions tried in turn; far beyond any double's hardest case.
constexpr int kFirstPrecision = 160;
constexpr int kLastPrecision = 1 << 14;

// While alive: traps masked and the caller's flags set aside.
class HeldEnvironment {
 public:
  HeldEnvironment() { feholdexcept(&environment_); }
  ~HeldEnvironment() { fesetenv(&environment_); }
  HeldEnvironment(const HeldEnvironment&) = delete;
  HeldEnvironment& operator=(const HeldEnvironment&) = delete;

 private:
  fenv_t environment_;
};

// x as an odd whole number times a power of two.
Split odd(Split x) {
  while (x.m != 0 && (x.m & 1u) == 0) {
    x.m >>= 1;
    ++x.e;
  }
  return x;
}

// Whether the whole number m is a perfect square; its root if so.
bool perfectSquare(std::uint64_t m, std::uint64_t& root) {
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(m)));
  while (r > 0 && r * r > m) --r;
  while ((r + 1) * (r + 1) <= m) ++r;
  root = r;
  return r * r == m;
}

// x^y rounded, where it is rational and so may be a midpoint of two doubles
// that no precision would decide: x a power of two with y log2 x whole, or
// a whole power of an odd number (after square roots taken while y is not
// whole) of at most 128 bits, beyond which an odd number is no midpoint.
// False for every other x^y, which is irrational or no midpoint.
bool exactlyRounded(Split x, double y, double& result) {
  x = odd(x);
  const Split power = split(y);
  if (x.m == 1) {
    // 2^(x.e y): whole where x.e power.m 2^power.e is.
    if (x.e == 0) {
      result = 1.0;
      return true;
    }
    const Natural t = multiply(Natural(static_cast<std::uint64_t>(x.e < 0 ? -x.e : x.e)), Natural(power.m));
    if (power.e < 0 && t.anyBelow(-power.e)) return false;
    const bool negative = (x.e < 0) != power.negative;
    const Natural whole = power.e < 0 ? shiftRight(t, -power.e) : shiftLeft(t, power.e);
    if (whole.bitLength() > 12) {  // beyond 2^(+-4095): far past either end
      result = negative ? 0.0 : HUGE_VAL;
      return true;
    }
    const int e = static_cast<int>(whole.low64());
    result = rounded(Natural(1), negative ? -e : e);
    return true;
  }
  if (y < 0.0) return false;  // 1 / (odd number)^y is no dyadic rational
  while (std::floor(y) != y) {
    std::uint64_t root;
    if ((x.e & 1) != 0 || !perfectSquare(x.m, root)) return false;
    x = {false, root, x.e / 2};
    y *= 2.0;
  }
  const int length = Natural(x.m).bitLength();
  if (y > 128.0 || (length - 1) * static_cast<int>(y) + 1 > 128) return false;
  Natural p(1);
  for (int i = 0; i < static_cast<int>(y); ++i) p = multiply(p, Natural(x.m));
  result = rounded(p, x.e * static_cast<int>(y));
  return true;
}

}  // namespace

double exp(double x) {
  HeldEnvironment held;
  if (x != x) return x;
  if (x > 710.0) return HUGE_VAL;
  if (x < -746.0) return 0.0;
  const Split d = split(x);
  if (x == 0.0 || d.e + 53 < -54) return 1.0;  // |x| < 2^-54: 1 - 2^-54 < exp x < 1 + 2^-53
  double result = 0.0;
  for (int P = kFirstPrecision; P <= kLastPrecision; P *= 2) {
    const int W = P + 64;
    const Fixed z{d.negative, scaled(d.m, d.e, W)};
    const Scaled v = expOf(z, 0, W);
    if (roundsAlike(v.value, v.error, v.exponent, result)) break;
  }
  return result;
}

double log10(double x) {
  HeldEnvironment held;
  if (x == 1.0) return 0.0;
  if (!(x > 0.0 && x < HUGE_VAL)) return x == 0.0 ? -HUGE_VAL : x == HUGE_VAL ? x : (x - x) / (x - x);
  double result = 0.0;
  for (int P = kFirstPrecision; P <= kLastPrecision; P *= 2) {
    const int W = P + 128;  // |log10 x| >= 2^-55 for x other than 1
    std::uint64_t lnError, l10Error;
    const Fixed ln = lnOf(x, W, lnError);
    const Natural L10 = ln10(W, l10Error);
    Natural q, unused;
    divide(shiftLeft(ln.magnitude, W), L10, q, unused);
    // |ln x| < 745 and ln 10 > 2.3: ln's error over 2.3, ln 10's times
    // 745 / 2.3^2, and the quotient's truncation.
    const std::uint64_t error = lnError / 2 + 1 + l10Error * 141 + 1;
    if (roundsAlike(Fixed{ln.negative, q}, error, -W, result)) break;
  }
  return result;
}

double pow(double x, double y) {
  HeldEnvironment held;
  const bool negative = x < 0.0 && std::fmod(y, 2.0) != 0.0;  // a negative x comes with a whole y
  const double ax = std::fabs(x);
  const Split power = split(y);
  double exact;
  if (exactlyRounded(split(ax), y, exact)) return negative ? -exact : exact;
  // Far past either end, by a margin no error of the C library's log
  // comes near.
  const double estimate = y * std::log(ax);
  if (estimate > 720.0) return negative ? -HUGE_VAL : HUGE_VAL;
  if (estimate < -760.0) return negative ? -0.0 : 0.0;
  double result = 0.0;
  for (int P = kFirstPrecision; P <= kLastPrecision; P *= 2) {
    const int W = P + 64;
    // ln |x| to 80 bits more, so that |y| < 2^64 times its error stays
    // below 2^-16 units once y ln |x| is taken back to W bits.
    const int Wl = W + 80;
    std::uint64_t lnError;
    const Fixed ln = lnOf(ax, Wl, lnError);
    const Natural product = multiply(ln.magnitude, Natural(power.m));
    const int shift = Wl - W - power.e;  // y ln x = product 2^(power.e - Wl)
    const Fixed z{ln.negative != power.negative,
                  shift >= 0 ? shiftRight(product, shift) : shiftLeft(product, -shift)};
    const Scaled v = expOf(z, lnError / 65536 + 2, W);
    if (roundsAlike(v.value, v.error, v.exponent, result)) break;
  }
  return negative ? -result : result;
}

double cos(double x) {
  HeldEnvironment held;
  const double ax = std::fabs(x);
  if (!(ax < HUGE_VAL)) return x - x;
  if (ax < 0x1p-27) return 1.0;  // 1 - 2^-55 < cos x <= 1
  double result = 0.0;
  for (int P = kFirstPrecision; P <= kLastPrecision; P *= 2) {
    const int W = P + 64;
    std::uint64_t error;
    const Fixed v = cosOf(ax, W, error);
    if (roundsAlike(v, error, -W, result)) break;
  }
  return result;
}

}  // namespace zevivad::math::multiprecision
