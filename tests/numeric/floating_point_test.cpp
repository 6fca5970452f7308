// The fault layer: every arithmetic and function fault ends the run with its
// report and exit status; underflow and inexact results do not.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "numeric/checked_math.h"
#include "tests/fixtures/mpfr_reference.h"
#include "run/run_sequence.h"

namespace zevivad {
namespace {

// volatile keeps the compiler from folding the faulting operations.
volatile double zero = 0.0;
volatile double one = 1.0;
// Its square, 1e616, lies past the largest double of about 1.8e308, so both huge * huge and
// pow(huge, 2.0) overflow.
volatile double huge = 1e308;
volatile double tiny = 1e-300;

// The result is a regular expression that EXPECT_EXIT matches against the child's standard error.
// The anchors ^ and $ make it cover the whole output, so a stray extra line fails too; rest goes
// in unescaped.
std::string mathReport(const char* code, const std::string& rest) {
  return std::string("^\r\nrun-time error ") + code + ": MATH\r\n- " + rest + "\r\n$";
}

struct FaultCase {
  // Becomes the suffix of the test's name, so it must be unique and hold no blanks or punctuation.
  const char* name;
  void (*provoke)();
  int status;
  std::string report;
};

volatile double sink;
// A basic operation's fault ends the run at the operation where the
// processor traps, at the run's next check of the flags where it cannot.
void divideByZero() {
  sink = one / zero;
  checkFloatingPointFlags();
}
void zeroOverZero() {
  sink = zero / zero;
  checkFloatingPointFlags();
}
void overflow() {
  sink = huge * huge;
  checkFloatingPointFlags();
}
// What a fault's infinity goes on to make is no fault of its own: the
// first fault is the one reported, trap or no trap.
void divideByZeroThenInfinityLessInfinity() {
  volatile double inf = one / zero;
  sink = inf - inf;
  checkFloatingPointFlags();
}
void overflowThenZeroTimesInfinity() {
  volatile double inf = huge * huge;
  sink = zero * inf;
  checkFloatingPointFlags();
}
// A fault's infinity reaching a function is the basic operation's fault,
// not the function's overflow.
void overflowIntoPow() { (void)math::pow(huge * huge, 2.0); }
// A NaN reaching a function is the invalid operation that made it.
void invalidIntoLog10() { (void)math::log10(zero / zero); }
// A fault pending when a trial begins is not cleared by the trial's end.
void faultBeforeATrial() {
  sink = one / zero;
  { const TrialComputation trial; }
  checkFloatingPointFlags();
}
void sqrtOfNegative() { (void)math::sqrt(-one); }
void log10OfNegative() { (void)math::log10(-one); }
void log10OfZero() { (void)math::log10(zero); }
void powNegativeBase() { (void)math::pow(-one, 0.5); }
void powZeroNegative() { (void)math::pow(zero, -2.0); }
void powTooLarge() { (void)math::pow(huge, 2.0); }
void expTooLarge() { (void)math::exp(710.0 * one); }
void cosTotalLoss() { (void)math::cos(9223372036854775808.0 * one); }

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

// EXPECT_EXIT runs the block in a child process, so the fault ends that child and not the test
// program. _Exit(0) is reached only when nothing faulted, and as no case expects status 0, a
// missed fault fails.
TEST_P(FaultTest, EndsTheRunWithItsReport) {
  const FaultCase& c = GetParam();
  EXPECT_EXIT(
      {
        installRunFaultHandling();
        c.provoke();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(c.status), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCode, FaultTest,
    ::testing::Values(
        FaultCase{"DivideByZero", divideByZero, 131, mathReport("M6103", "floating-point error: divide by 0")},
        FaultCase{"ZeroOverZero", zeroOverZero, 129, mathReport("M6101", "floating-point error: invalid")},
        FaultCase{"Overflow", overflow, 132, mathReport("M6104", "floating-point error: overflow")},
        FaultCase{"DivideByZeroThenInvalid", divideByZeroThenInfinityLessInfinity, 131,
                  mathReport("M6103", "floating-point error: divide by 0")},
        FaultCase{"OverflowThenInvalid", overflowThenZeroTimesInfinity, 132,
                  mathReport("M6104", "floating-point error: overflow")},
        FaultCase{"OverflowIntoPow", overflowIntoPow, 132, mathReport("M6104", "floating-point error: overflow")},
        FaultCase{"InvalidIntoLog10", invalidIntoLog10, 129, mathReport("M6101", "floating-point error: invalid")},
        FaultCase{"FaultBeforeATrial", faultBeforeATrial, 131, mathReport("M6103", "floating-point error: divide by 0")},
        FaultCase{"SqrtDomain", sqrtOfNegative, 1, mathReport("M6201", "sqrt: DOMAIN error")},
        FaultCase{"Log10Domain", log10OfNegative, 1, mathReport("M6201", "log10: DOMAIN error")},
        FaultCase{"Log10Sing", log10OfZero, 1, mathReport("M6202", "log10: SING error")},
        FaultCase{"PowDomain", powNegativeBase, 1, mathReport("M6201", "pow: DOMAIN error")},
        FaultCase{"PowSing", powZeroNegative, 1, mathReport("M6202", "pow: SING error")},
        FaultCase{"PowOverflow", powTooLarge, 1, mathReport("M6203", "pow: OVERFLOW error")},
        FaultCase{"ExpOverflow", expTooLarge, 1, mathReport("M6203", "exp: OVERFLOW error")},
        FaultCase{"CosTotalLoss", cosTotalLoss, 1, mathReport("M6205", "cos: TLOSS error")}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(FloatingPointEnvironment, UnderflowAndInexactResultsGoOn) {
  EXPECT_EXIT(
      {
        installRunFaultHandling();
        volatile double r = tiny * tiny;        // underflows to 0
        volatile double d = 5e-324 * one / 3.0;  // denormal operand
        volatile double e = math::exp(-800.0);   // underflowing function
        volatile double p = math::pow(1e-200, 2.0);
        volatile double third = one / 3.0;       // inexact
        checkFloatingPointFlags();               // nor where faults are found by flags
        std::_Exit(r == 0.0 && d == 0.0 && e == 0.0 && p == 0.0 && third > 0.3 ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST(CheckedMath, ValuesInsideTheDomainsAreTheCorrectlyRoundedValues) {
  EXPECT_EQ(math::sqrt(-0.0), -0.0);
  EXPECT_EQ(math::pow(-2.0, 3.0), -8.0);  // a negative base with a whole exponent
  EXPECT_EQ(math::pow(0.0, 0.0), 1.0);
  EXPECT_EQ(math::pow(0.0, 1.5), 0.0);
  EXPECT_EQ(math::pow(2.0, 1000.0), 0x1p1000);  // near overflow, still finite
  EXPECT_EQ(math::pow(1.7, 1000.0), reference::pow(1.7, 1000.0));
  EXPECT_EQ(math::exp(709.5), reference::exp(709.5));
  EXPECT_EQ(math::cos(9223372036854774784.0), reference::cos(9223372036854774784.0));  // just below 2^63
  EXPECT_EQ(math::log10(1000.0), 3.0);
}

}  // namespace
}  // namespace zevivad
