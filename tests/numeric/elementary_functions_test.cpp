// The correctly rounded functions: the same bits as multiple precision for
// random arguments, hard cases and special values; the quick and careful
// evaluations within their stated error bounds; the floating-point
// environment left as it was.

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "numeric/elementary_functions.h"
#include "numeric/floating_point.h"
#include "numeric/multiprecision.h"
#include "tests/fixtures/mpfr_reference.h"
#include "run/run_sequence.h"
#include "tests/fixtures/elementary_arguments.h"

namespace zevivad {
namespace {

using fixtures::ArgumentRange;
using fixtures::Arguments;
using fixtures::Elementary;
using math::DoubleDouble;
namespace cr = math::correctly_rounded;
namespace mpfr = zevivad::reference;

std::uint64_t bitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

double evaluate(Elementary f, Arguments a, bool reference) {
  switch (f) {
    case Elementary::Exp:
      return reference ? mpfr::exp(a.x) : cr::exp(a.x);
    case Elementary::Log10:
      return reference ? mpfr::log10(a.x) : cr::log10(a.x);
    case Elementary::Pow:
      return reference ? mpfr::pow(a.x, a.y) : cr::pow(a.x, a.y);
    case Elementary::Cos:
      return reference ? mpfr::cos(a.x) : cr::cos(a.x);
  }
  return 0.0;
}

const char* nameOf(Elementary f) {
  switch (f) {
    case Elementary::Exp:
      return "exp";
    case Elementary::Log10:
      return "log10";
    case Elementary::Pow:
      return "pow";
    case Elementary::Cos:
      return "cos";
  }
  return "";
}

// Bit for bit, NaNs alike whatever their payload.
void expectSameBits(Elementary f, Arguments a, double got, double want) {
  if (std::isnan(got) && std::isnan(want)) return;
  EXPECT_EQ(bitsOf(got), bitsOf(want)) << nameOf(f) << std::hexfloat << "(" << a.x << ", " << a.y << ") = " << got
                                       << ", correctly rounded " << want;
}

struct Sampled {
  Elementary function;
  ArgumentRange range;
};

class AgainstMultiplePrecision : public ::testing::TestWithParam<Sampled> {};

// The full count (10^7 of each) is tests/numeric/elementary_functions_sweep.
TEST_P(AgainstMultiplePrecision, EveryRandomArgumentRoundsAlike) {
  const Sampled s = GetParam();
  fixtures::ElementaryArguments arguments(s.function, s.range, 20261225);
  int mismatches = 0;
  for (int i = 0; i < 100000 && mismatches < 5; ++i) {
    Arguments a = arguments.next();
    double got = evaluate(s.function, a, false);
    double want = evaluate(s.function, a, true);
    if (bitsOf(got) != bitsOf(want) && !(std::isnan(got) && std::isnan(want))) {
      ++mismatches;
      expectSameBits(s.function, a, got, want);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachFunctionAndRange, AgainstMultiplePrecision,
    ::testing::Values(Sampled{Elementary::Exp, ArgumentRange::Method}, Sampled{Elementary::Exp, ArgumentRange::Whole},
                      Sampled{Elementary::Log10, ArgumentRange::Method},
                      Sampled{Elementary::Log10, ArgumentRange::Whole}, Sampled{Elementary::Pow, ArgumentRange::Method},
                      Sampled{Elementary::Pow, ArgumentRange::Whole}, Sampled{Elementary::Cos, ArgumentRange::Method},
                      Sampled{Elementary::Cos, ArgumentRange::Whole}));

// Arguments whose exact value lies within 2^-72 to 2^-109 of a midpoint of
// two doubles, where a rounding test with too small an error bound would
// round the wrong way: the closest of 10^8 random arguments in the method's
// ranges (measured by the careful evaluation against a midpoint), the
// first-order cases of exp near 0, exact midpoints of whole and half powers,
// and results in the subnormal range.
struct HardCase {
  Elementary function;
  double x;
  double y;
};

const HardCase kHardCases[] = {
    {Elementary::Exp, -0x1.74fe3dd2be4ffp+4, 0},
    {Elementary::Exp, 0x1.24182fdb4446p+2, 0},
    {Elementary::Exp, -0x1.577aa82024474p+3, 0},
    {Elementary::Exp, 0x1.2c79338c03ae6p+5, 0},
    {Elementary::Exp, -0x1p-54, 0},  // 1 - 2^-54 + 2^-109: just above the midpoint below 1
    {Elementary::Exp, 0x1p-53, 0},
    {Elementary::Exp, -0x1p-53, 0},
    {Elementary::Exp, -740.0, 0},  // subnormal
    {Elementary::Exp, -745.1332191019411, 0},
    {Elementary::Exp, 709.782712893384, 0},  // the largest finite result
    {Elementary::Log10, 0x1.46a4335769741p-2, 0},
    {Elementary::Log10, 0x1.44ed5a4395594p-2, 0},
    {Elementary::Log10, 0x1.1779d25795687p+0, 0},
    {Elementary::Log10, 0x1.8fec90ca35d1p+1, 0},
    {Elementary::Log10, 0x1.0000000000001p+0, 0},
    {Elementary::Log10, 0x1.fffffffffffffp-1, 0},
    {Elementary::Log10, 0x1p-1074, 0},
    {Elementary::Pow, 0x1.37661e0a68108p+11, -0x1.7691d0db1a894p-1},
    {Elementary::Pow, 0x1.a4803d3ae49bcp+19, -0x1.2f5f7baab9966p+0},
    {Elementary::Pow, 0x1.54c45c963cc38p+19, 0x1.021a0edcb6cbp-2},
    {Elementary::Pow, 0x1.e1a023ecb1d2cp-14, 0x1.2591f58c64396p+1},
    {Elementary::Pow, 134217727.0, 2.0},                             // (2^27 - 1)^2 is a midpoint
    {Elementary::Pow, 262143.0, 3.0},                                // (2^18 - 1)^3 too
    {Elementary::Pow, -262143.0, 3.0},                               // and its negative
    {Elementary::Pow, 68718952449.0, 1.5},                           // (2^18 - 1)^2 to the 3/2
    {Elementary::Pow, 8191.0, 4.0},                                  // (2^13 - 1)^4: 52 bits, exact
    {Elementary::Pow, 0x1p-1000, 1.07},                              // subnormal
    {Elementary::Pow, 10.0, -307.6},                                 // subnormal
    {Elementary::Pow, 0x1.fffffffffffffp+1023, 1.0000000000000002},  // overflow
    {Elementary::Cos, -0x1.423fc11c7cc8p+10, 0},
    {Elementary::Cos, -0x1.d5188b848ccbcp+9, 0},
    {Elementary::Cos, -0x1.57eec710d3f22p+10, 0},
    {Elementary::Cos, 0x1.8ead103ed2f1cp+9, 0},
    {Elementary::Cos, 0x1.921fb54442d18p+0, 0},  // the double nearest pi/2
    {Elementary::Cos, 0x1.921fb54442d18p+1, 0},  // and pi
    {Elementary::Cos, 0x1p-26, 0},
    {Elementary::Cos, 0x1.6a09e667f3bcdp-27, 0},
    {Elementary::Cos, 1e22, 0},
    {Elementary::Cos, 0x1.fffffffffffffp+62, 0},
};

TEST(ElementaryFunctions, HardCasesRoundAsMultiplePrecisionDoes) {
  for (const HardCase& c : kHardCases) {
    Arguments a{c.x, c.y};
    expectSameBits(c.function, a, evaluate(c.function, a, false), evaluate(c.function, a, true));
  }
}

TEST(ElementaryFunctions, ExactResultsAndSpecialValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int k = 0; k <= 22; ++k) {
    double power = 1.0;
    for (int i = 0; i < k; ++i) power *= 10.0;
    EXPECT_EQ(cr::log10(power), k);
    EXPECT_EQ(cr::pow(10.0, k), power);
  }
  struct Case {
    double got;
    double want;
  };
  const Case cases[] = {
      {cr::exp(1.0), 0x1.5bf0a8b145769p+1},
      {cr::exp(0.0), 1.0},
      {cr::exp(-inf), 0.0},
      {cr::exp(inf), inf},
      {cr::exp(1000.0), inf},
      {cr::exp(-1000.0), 0.0},
      {cr::log10(1.0), 0.0},
      {cr::log10(0.0), -inf},
      {cr::log10(inf), inf},
      {cr::pow(nan, 0.0), 1.0},
      {cr::pow(1.0, nan), 1.0},
      {cr::pow(-1.0, inf), 1.0},
      {cr::pow(-2.0, 3.0), -8.0},
      {cr::pow(-2.0, -3.0), -0.125},
      {cr::pow(-0.0, 3.0), -0.0},
      {cr::pow(0.0, -2.0), inf},
      {cr::pow(-0.0, -3.0), -inf},
      {cr::pow(4.0, 0.5), 2.0},
      {cr::pow(0.25, 1.5), 0.125},
      {cr::pow(2.0, 1024.0), inf},
      {cr::pow(2.0, -1074.0), 0x1p-1074},
      {cr::pow(2.0, -1076.0), 0.0},
      {cr::pow(0.5, inf), 0.0},
      {cr::pow(2.0, -inf), 0.0},
      {cr::pow(-inf, 3.0), -inf},
      {cr::pow(1.0 + 0x1p-52, 0x1p64), inf},
      {cr::pow(-(1.0 + 0x1p-52), 0x1p64), inf},
      {cr::pow(1.0 - 0x1p-53, 0x1p64), 0.0},
      {cr::pow(-1.0, -0x1.8p880), 1.0},  // found by the fuzzer: a huge even power of -1
      {cr::pow(-1.0, 0x1p64), 1.0},
      {cr::pow(-2.0, 0x1p64), inf},
      {cr::cos(0.0), 1.0},
      {cr::cos(-0x1p-30), 1.0},
      {cr::cos(1.0), 0x1.14a280fb5068cp-1},
  };
  for (const Case& c : cases) EXPECT_EQ(bitsOf(c.got), bitsOf(c.want)) << std::hexfloat << c.got << " " << c.want;
  EXPECT_TRUE(std::isnan(cr::pow(nan, 1.0)));
  EXPECT_TRUE(std::isnan(cr::exp(nan)));
  EXPECT_TRUE(std::isnan(cr::log10(nan)));
  EXPECT_TRUE(std::isnan(cr::cos(nan)));
}

// The slow path on its own, on the arguments the fast paths hand on to it
// and on the ones that make it work hardest: results in the subnormal
// range and at its end, exact midpoints and exact powers of pow, cos of
// huge arguments and of the double nearest a multiple of pi/2 (2^-61 from
// it), against MPFR.
TEST(ElementaryFunctions, TheSlowPathRoundsAsMPFRDoes) {
  namespace slow = math::multiprecision;
  std::mt19937_64 random(51);
  auto uniform = [&](double low, double high) {
    return low + (high - low) * static_cast<double>(random() >> 11) * 0x1p-53;
  };
  auto anyPositive = [&] {  // any finite positive bit pattern
    std::uint64_t bits = random() >> 1;
    if ((bits >> 52) == 0x7ff) bits ^= std::uint64_t{1} << 62;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
  };
  auto same = [](double got, double want, const char* f, double x, double y) {
    EXPECT_EQ(bitsOf(got), bitsOf(want)) << f << std::hexfloat << "(" << x << ", " << y << ") = " << got
                                         << ", correctly rounded " << want;
  };
  for (int i = 0; i < 300; ++i) {
    const double e = i % 3 == 0 ? uniform(-745.2, -708.0) : i % 3 == 1 ? uniform(-745.2, 709.78) : uniform(-1.0, 1.0);
    same(slow::exp(e), mpfr::exp(e), "exp", e, 0);
    const double l = i % 2 == 0 ? anyPositive() : 1.0 + uniform(-0x1p-20, 0x1p-20);
    same(slow::log10(l), mpfr::log10(l), "log10", l, 0);
    const double x = anyPositive();
    const double lnx = std::log(x);
    const double y = lnx == 0.0 ? 1.5 : uniform(-745.0, 709.0) / lnx;
    same(slow::pow(x, y), mpfr::pow(x, y), "pow", x, y);
    const double c = i % 2 == 0 ? anyPositive() : uniform(-1e6, 1e6);
    same(slow::cos(c), mpfr::cos(c), "cos", c, 0);
  }
  const struct {
    double x, y;
  } powers[] = {
      {134217727.0, 2.0}, {262143.0, 3.0}, {-262143.0, 3.0}, {68718952449.0, 1.5}, {8191.0, 4.0}, {3.0, 33.0},
      {0x1p-1000, 1.07}, {10.0, -307.6}, {0.5, 1075.0}, {2.0, -1075.0}, {0x1p86, -12.5}, {0x1p-537, 2.0},
      {4.0, -537.5}, {-2.0, -1074.0}, {-2.0, -1075.0}, {0x1.0000000000001p0, 0x1.8p60}, {7.0, -3.0},
      {0x1.fffffffffffffp-1, 0x1p63}, {1e-300, 2.4}, {0x1p-1074, 0.99}, {0x1.8p-1060, 1.0000001},
  };
  for (const auto& p : powers) same(slow::pow(p.x, p.y), mpfr::pow(p.x, p.y), "pow", p.x, p.y);
  for (const double c : {1e22, 0x1.fffffffffffffp+62, 0x1.fffffffffffffp+1023, 6381956970095103.0 * 0x1p797,
                         0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1, 0x1p-26, 0.78, 0.7853981633974483})
    same(slow::cos(c), mpfr::cos(c), "cos", c, 0);
  for (const double e : {-0x1p-54, 0x1p-53, -745.1332191019411, -745.1332191019412, 709.782712893384, -708.3964185322641})
    same(slow::exp(e), mpfr::exp(e), "exp", e, 0);
  for (const double l : {0x1p-1074, 0x1.fffffffffffffp+1023, 1000.0, 0.001, 0x1.0000000000001p0})
    same(slow::log10(l), mpfr::log10(l), "log10", l, 0);
}

// The companions' cube root: the nearest double, across binades, the
// subnormal range and the roots near a midpoint.
TEST(ElementaryFunctions, CubeRootsRoundAsMPFRDoes) {
  std::mt19937_64 random(3);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = random() >> (i % 2);  // half of them negative
    if (((bits >> 52) & 0x7ff) == 0x7ff) bits ^= std::uint64_t{1} << 62;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (i % 3 == 0) x = std::ldexp(static_cast<double>(random() % 100000 + 1), static_cast<int>(random() % 60) - 30);
    ASSERT_EQ(bitsOf(cr::cbrt(x)), bitsOf(mpfr::cbrt(x))) << std::hexfloat << x;
  }
  for (const double x : {27.0, 2.0, 8.0, 1.0, 0x1p-1074, 0x1.fffffffffffffp+1023, 7.999999999999999, -0.0, 42640.0})
    EXPECT_EQ(bitsOf(cr::cbrt(x)), bitsOf(mpfr::cbrt(x))) << std::hexfloat << x;
  EXPECT_EQ(cr::cbrt(27.0), 3.0);
}

// The relative error of an evaluation against 300 bits.
class Exact {
 public:
  Exact() {
    mpfr_init2(value_, 300);
    mpfr_init2(scratch_, 300);
  }
  ~Exact() {
    mpfr_clear(value_);
    mpfr_clear(scratch_);
  }
  mpfr_ptr value() { return value_; }
  double relativeError(DoubleDouble v) {
    mpfr_set_d(scratch_, v.hi, MPFR_RNDN);
    mpfr_add_d(scratch_, scratch_, v.lo, MPFR_RNDN);
    mpfr_sub(scratch_, scratch_, value_, MPFR_RNDN);
    mpfr_div(scratch_, scratch_, value_, MPFR_RNDN);
    return std::fabs(mpfr_get_d(scratch_, MPFR_RNDN));
  }

 private:
  mpfr_t value_;
  mpfr_t scratch_;
};

// The rounding tests are right only if the evaluations keep within these
// bounds; a fault in a table, a polynomial or a reduction shows here long
// before it turns a rounding.
TEST(ElementaryFunctions, EvaluationsStayWithinTheirErrorBounds) {
  namespace detail = cr::detail;
  fixtures::ElementaryArguments expArguments(Elementary::Exp, ArgumentRange::Whole, 1);
  fixtures::ElementaryArguments logArguments(Elementary::Log10, ArgumentRange::Whole, 2);
  fixtures::ElementaryArguments cosArguments(Elementary::Cos, ArgumentRange::Method, 3);
  std::mt19937_64 random(4);
  Exact exact;
  double worst[6] = {0, 0, 0, 0, 0, 0};
  mpfr_t x;
  mpfr_init2(x, 300);
  for (int i = 0; i < 40000; ++i) {
    // exp of a double-double argument, as pow hands it on.
    double e = expArguments.next().x;
    if (e < -708.0 || e > 709.7) e = std::fmod(e, 700.0);
    double el = (i & 1) ? e * 0x1p-54 * (static_cast<double>(random() % 2001) / 1000.0 - 1.0) : 0.0;
    mpfr_set_d(x, e, MPFR_RNDN);
    mpfr_add_d(x, x, el, MPFR_RNDN);
    int scale;
    DoubleDouble quick = detail::expQuick(e, el, scale);
    mpfr_exp(exact.value(), x, MPFR_RNDN);
    mpfr_mul_2si(exact.value(), exact.value(), -scale, MPFR_RNDN);
    worst[0] = std::max(worst[0], exact.relativeError(quick));
    DoubleDouble careful = detail::expApproximation(e, el, scale);
    mpfr_exp(exact.value(), x, MPFR_RNDN);
    mpfr_mul_2si(exact.value(), exact.value(), -scale, MPFR_RNDN);
    worst[1] = std::max(worst[1], exact.relativeError(careful));

    // ln, half of the arguments near 1 where ln x is small.
    double l = logArguments.next().x;
    if (i & 1) l = 1.0 + std::ldexp(static_cast<double>(random() % 2001) / 1000.0 - 1.0, -(i % 40) - 1);
    if (l == 0.0 || l == 1.0 || !std::isfinite(l)) continue;
    mpfr_set_d(x, l, MPFR_RNDN);
    mpfr_log(exact.value(), x, MPFR_RNDN);
    worst[2] = std::max(worst[2], exact.relativeError(detail::lnQuick(l)));
    worst[3] = std::max(worst[3], exact.relativeError(detail::lnApproximation(l)));

    // cos, half of the arguments where its quick evaluation is weakest.
    double c = cosArguments.next().x;
    if (i & 1) c = std::ldexp(static_cast<double>(random() % 200001) / 100000.0 + 1.0, -7);
    if (i % 4 == 1) c = 0x1.921fb54442d18p+0 * static_cast<double>(random() % 100000) + c;
    // and near odd multiples of pi/2, where the reduction's error weighs most
    if (i % 4 == 2) {
      double odd = static_cast<double>(2 * (random() % 300000) + 1);
      c = odd * 0x1.921fb54442d18p+0 + std::ldexp(static_cast<double>(random() % 2001) / 1000.0 - 1.0, -12 - i % 24);
    }
    DoubleDouble cosine;
    mpfr_set_d(x, c, MPFR_RNDN);
    mpfr_cos(exact.value(), x, MPFR_RNDN);
    if (detail::cosQuick(c, cosine)) worst[4] = std::max(worst[4], exact.relativeError(cosine));
    if (detail::cosApproximation(c, cosine)) worst[5] = std::max(worst[5], exact.relativeError(cosine));
  }
  mpfr_clear(x);
  EXPECT_LT(worst[0], detail::kQuickErrorBelow) << "exp, quick";
  EXPECT_LT(worst[1], detail::kErrorBelow) << "exp, careful";
  EXPECT_LT(worst[2], detail::kQuickErrorBelow) << "ln, quick";
  EXPECT_LT(worst[3], detail::kErrorBelow) << "ln, careful";
  EXPECT_LT(worst[4], detail::kCosQuickErrorBelow) << "cos, quick";
  EXPECT_LT(worst[5], detail::kErrorBelow) << "cos, careful";
}

// A trial of the run masks the traps and reads the flags afterwards: no
// evaluation may raise a flag of its own for an argument with a finite
// result, nor take away one raised before it, on either path.
TEST(ElementaryFunctions, RaiseNoTrappedFlagAndKeepTheCallersFlags) {
  TrapsMask masked;
  std::feclearexcept(FE_ALL_EXCEPT);
  for (Elementary f : {Elementary::Exp, Elementary::Log10, Elementary::Pow, Elementary::Cos}) {
    fixtures::ElementaryArguments arguments(f, ArgumentRange::Method, 5);
    for (int i = 0; i < 20000; ++i) (void)evaluate(f, arguments.next(), false);
  }
  for (const HardCase& c : kHardCases) {
    if (c.function == Elementary::Pow && c.x > 1e300) continue;  // overflows
    (void)evaluate(c.function, Arguments{c.x, c.y}, false);
  }
  EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);

  volatile double big = 1e308;
  volatile double result = big * 10.0;  // raises overflow, masked
  (void)result;
  (void)mpfr::exp(-740.0);
  (void)cr::pow(0x1p-1000, 1.07);
  EXPECT_NE(std::fetestexcept(FE_OVERFLOW), 0);
}

// With the run's traps unmasked the slow path computes through without a
// trap of its own and leaves the traps as they were: the division after it
// still ends the run.
TEST(ElementaryFunctions, TheSlowPathKeepsTheRunsTraps) {
  EXPECT_EXIT(
      {
        installRunFaultHandling();
        volatile double x = -740.0;
        double sum = cr::exp(x) + cr::cos(1e22) + cr::pow(0x1p-1000, 1.07) + cr::pow(134217727.0, 2.0);
        volatile double zero = 0.0;
        volatile double r = sum / zero;
        (void)r;
        checkFloatingPointFlags();  // without traps, the run's next check
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(131), "M6103");
}

}  // namespace
}  // namespace zevivad
