/*
 * Checks the request, then builds a system of order M in the caller's work area and has it solved
 * there. The first k rows state the exact conditions and the rest the least-squares sums, so with
 * k equal to M the points between the ends have no influence. The solver overwrites the matrix,
 * which is why each call fills it anew.
 */
#include "numeric/polynomial_fit.h"

#include <cmath>
#include <cstdlib>

#include "numeric/checked_math.h"
#include "numeric/gauss_jordan.h"

namespace zevivad {

void fitPolynomial(FitRequest& request, std::span<const double> x, std::span<const double> y,
                   const double (&slopes)[2], FitWorkArea& work, std::span<double> coefficients) {
  const int N = request.pointCount;
  const int M = request.coefficientCount;
  auto flagOk = [](std::int32_t flag) { return flag == 0 || flag == 1; };

  // Each code is stored before its test, so a plain return reports the failed one; the solver sets
  // the final value.
  request.status = 2;
  if (N < 1) return;
  request.status = 3;
  if (!flagOk(request.passFirst) || !flagOk(request.passLast) || !flagOk(request.slopeFirst) ||
      !flagOk(request.slopeLast))
    return;
  const int k = request.passFirst + request.passLast + request.slopeFirst + request.slopeLast;
  request.status = 4;
  if (M < k || M < 1) return;
  request.status = 5;
  if (N + request.slopeFirst + request.slopeLast < M) return;
  request.status = 6;
  if (!(std::fabs(x[N - 1] - x[0]) >= 1e-6)) return;

  if (M > FitWorkArea::kMaxOrder) std::abort();  // the callers size the work area
  auto entry = [&](int r, int j) -> double& { return work.system[(j - 1) * M + (r - 1)]; };
  auto rhs = [&](int r) -> double& { return work.system[M * M + (r - 1)]; };

  // The condition rows, in their fixed order.
  int r = 0;
  auto valueRow = [&](double xp, double yp) {
    ++r;
    entry(r, 1) = 1.0;
    for (int j = 2; j <= M; ++j) entry(r, j) = math::pow(xp, static_cast<double>(j - 1));
    rhs(r) = yp;
  };
  // Row of the derivative: c_j x^(j-1) gives (j-1) x^(j-2), so M = 4 at x = 2 fills 0, 1, 4, 12.
  auto slopeRow = [&](double xp, double slope) {
    ++r;
    entry(r, 1) = 0.0;
    if (M >= 2) entry(r, 2) = 1.0;
    for (int j = 3; j <= M; ++j)
      entry(r, j) = math::pow(xp, static_cast<double>(j - 2)) * static_cast<double>(j - 1);
    rhs(r) = slope;
  };
  if (request.passFirst == 1) valueRow(x[0], y[0]);
  if (request.passLast == 1) valueRow(x[N - 1], y[N - 1]);
  if (request.slopeFirst == 1) slopeRow(x[0], slopes[0]);
  if (request.slopeLast == 1) slopeRow(x[N - 1], slopes[1]);

  // The normal equations of the powers k ... M-1, every sum formed afresh
  // in point order. An exponent of 0 counts every point as exactly 1.
  auto power = [](double base, int exponent) {
    if (exponent == 0) base = 1.0;
    return math::pow(base, static_cast<double>(exponent));
  };
  // Row r is the equation of power r-1: with k = 1 and M = 3, row 2 holds the sums of x, x^2 and
  // x^3.
  for (int row = k + 1; row <= M; ++row) {
    double sum = 0.0;
    for (int p = 0; p < N; ++p) sum = sum + y[p] * power(x[p], row - 1);
    rhs(row) = sum;
    for (int j = 1; j <= M; ++j) {
      double s = 0.0;
      for (int p = 0; p < N; ++p) s = s + power(x[p], row + j - 2);
      entry(row, j) = s;
    }
  }

  std::span<double> A(work.system, static_cast<std::size_t>(M * M));
  std::span<const double> b(work.system + M * M, static_cast<std::size_t>(M));
  GaussJordanSolve(M, A, b, coefficients.first(static_cast<std::size_t>(M)),
                   std::span<std::int32_t>(work.pivots, static_cast<std::size_t>(2 * M)), request.status);
}

}  // namespace zevivad
