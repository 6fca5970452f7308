/*
 * Checks the polynomial least-squares fit: which requests it refuses and in what order, and what
 * coefficients it gives where the answer is known by hand. The tests go through one helper, which
 * fills the coefficients with 7 before the call, so a refused fit that wrote to them is noticed. A
 * second helper evaluates the fitted polynomial where a test judges the curve and not its
 * coefficients.
 */
#include "numeric/polynomial_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zevivad {
namespace {

struct Fit {
  std::int32_t status;
  std::vector<double> c;
};

// The request is taken by value because the fit reports its status in it; the caller's case stays
// as it was.
Fit fit(FitRequest request, const std::vector<double>& x, const std::vector<double>& y,
        const double (&slopes)[2] = {0.0, 0.0}) {
  FitWorkArea work;
  std::vector<double> c(13, 7.0);  // what a rejected fit must leave alone
  fitPolynomial(request, x, y, slopes, work, c);
  // Cut to the coefficients asked for, so the unused 7s do not reach the caller. A negative count
  // is raised to 0 before the cast, which would otherwise make it a huge size.
  c.resize(static_cast<std::size_t>(std::max(request.coefficientCount, 0)));
  return {request.status, c};
}

// At x = 0 the constant term survives because std::pow(0, 0) is 1.
double value(const std::vector<double>& c, double x) {
  double sum = 0.0;
  for (std::size_t i = 0; i < c.size(); ++i) sum += std::pow(x, static_cast<double>(i)) * c[i];
  return sum;
}

struct StatusCase {
  const char* what;
  FitRequest request;
  std::vector<double> x;
  std::int32_t status;
};

// A request gives the points, the coefficients, two flags for passing through the end points and
// two for the slopes there. The first case is wrong in two ways and must give 2, not 3, which
// shows that the points are checked before the flags.
TEST(PolynomialFit, ChecksComeInTheirOrderAndLeaveTheCoefficients) {
  const std::vector<double> x3{1, 2, 3};
  const StatusCase cases[] = {
      {"no points, bad flag too", {0, 2, 5, 0, 0, 0, 0}, x3, 2},
      {"passLast = 2", {3, 2, 0, 2, 0, 0, 0}, x3, 3},
      {"negative flag", {3, 2, 0, 0, -1, 0, 0}, x3, 3},
      {"more conditions than coefficients", {3, 1, 1, 1, 0, 0, 0}, x3, 4},
      {"no coefficient", {3, 0, 0, 0, 0, 0, 0}, x3, 4},
      {"M = 3, N = 2, no slopes", {2, 3, 0, 0, 0, 0, 0}, {1, 2}, 5},
      {"value conditions do not count", {2, 3, 1, 1, 0, 0, 0}, {1, 2}, 5},
      {"first and last abscissa equal", {3, 2, 0, 0, 0, 0, 0}, {1, 5, 1}, 6},
      {"within 1e-6", {3, 2, 0, 0, 0, 0, 0}, {1, 5, 1 + 0.9e-6}, 6},
  };
  for (const auto& c : cases) {
    std::vector<double> y(c.x.size(), 1.0);
    Fit f = fit(c.request, c.x, y);
    EXPECT_EQ(f.status, c.status) << c.what;
    if (c.status != 0) {
      for (double coefficient : f.c) EXPECT_EQ(coefficient, 7.0) << c.what;
    }
  }
}

// At 0 and 1 the powers x and x^2 are equal, so the sums give the rows (4, 2, 2), (2, 2, 2) and
// (2, 2, 2). They are small whole numbers, so elimination meets an exact 0 and not a rounding
// remainder.
TEST(PolynomialFit, SingularSystemIsStatusOne) {
  // Four points on two abscissae for three coefficients: the normal
  // equations are exactly singular.
  Fit f = fit({4, 3, 0, 0, 0, 0, 0}, {0, 0, 1, 1}, {1, 2, 3, 4});
  EXPECT_EQ(f.status, 1);
  for (double coefficient : f.c) EXPECT_EQ(coefficient, 7.0);
}

TEST(PolynomialFit, InterpolatesWhenPointsEqualCoefficients) {
  const std::vector<double> x{0.1, 0.3, 0.5, 0.7};
  const std::vector<double> y{0.30, 0.24, 0.18, 0.09};
  Fit f = fit({4, 4, 0, 0, 0, 0, 0}, x, y);
  ASSERT_EQ(f.status, 0);
  for (std::size_t p = 0; p < x.size(); ++p) EXPECT_NEAR(value(f.c, x[p]), y[p], 1e-12);
}

// Two points and two slopes suffice for four coefficients, while the two points with value
// conditions alone were refused above for three.
TEST(PolynomialFit, AllFourConditionsGiveTheHermiteCubic) {
  // Through (0, 1) and (1, 2) with slopes 0 and 3: 1 + 0 x + 0 x^2 + 1 x^3.
  const double slopes[2] = {0.0, 3.0};
  Fit f = fit({2, 4, 1, 1, 1, 1, 0}, {0, 1}, {1, 2}, slopes);
  ASSERT_EQ(f.status, 0);
  EXPECT_NEAR(f.c[0], 1.0, 1e-15);
  EXPECT_NEAR(f.c[1], 0.0, 1e-15);
  EXPECT_NEAR(f.c[2], 0.0, 1e-15);
  EXPECT_NEAR(f.c[3], 1.0, 1e-15);
}

TEST(PolynomialFit, PassFirstHoldsExactlyAndReplacesTheLowestNormalEquation) {
  const std::vector<double> x{1, 2, 3, 4, 5};
  const std::vector<double> y{2.0, 2.9, 4.2, 4.8, 6.1};
  Fit f = fit({5, 2, 1, 0, 0, 0, 0}, x, y);
  ASSERT_EQ(f.status, 0);
  EXPECT_NEAR(value(f.c, 1.0), 2.0, 1e-14);
  // The normal equation of the power 1 holds: sum (p(x) - y) x = 0.
  double sum = 0.0;
  for (std::size_t p = 0; p < x.size(); ++p) sum += (value(f.c, x[p]) - y[p]) * x[p];
  EXPECT_NEAR(sum, 0.0, 1e-12);
}

TEST(PolynomialFit, PointAtZeroCountsOnceInThePowerZeroSums) {
  // A straight line through (0, 1), (1, 3), (2, 5): a wrong 0^0 would break
  // entry (1, 1) = N and the first right-hand side = sum of y.
  Fit f = fit({3, 2, 0, 0, 0, 0, 0}, {0, 1, 2}, {1, 3, 5});
  ASSERT_EQ(f.status, 0);
  EXPECT_NEAR(f.c[0], 1.0, 1e-14);
  EXPECT_NEAR(f.c[1], 2.0, 1e-14);
}

// The means are 2.5 and 2.75, the sum of products about them 5.5 and of squares 5: slope 5.5 / 5 =
// 1.1, intercept 2.75 - 1.1 * 2.5 = 0.
TEST(PolynomialFit, LeastSquaresLineOfScatteredPoints) {
  // Regression line of (1, 1), (2, 3), (3, 2), (4, 5): slope 1.1, intercept 0.
  Fit f = fit({4, 2, 0, 0, 0, 0, 0}, {1, 2, 3, 4}, {1, 3, 2, 5});
  ASSERT_EQ(f.status, 0);
  EXPECT_NEAR(f.c[0], 0.0, 1e-14);
  EXPECT_NEAR(f.c[1], 1.1, 1e-14);
}

}  // namespace
}  // namespace zevivad
