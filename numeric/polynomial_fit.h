#pragma once
// Least-squares fit of a polynomial c1 + c2 x + ... + cM x^(M-1) to N points,
// optionally forced through the first and the last point and to prescribed
// slopes there. The conditions take the first rows of one linear system of
// order M; the remaining rows are the normal equations of the highest
// powers. The system is solved by GaussJordanSolve.
//
// The request's status says what happened, checked in this order:
//   2  N < 1
//   3  a condition flag neither 0 nor 1
//   4  M < k (the number of conditions) or M < 1
//   5  N + slopeFirst + slopeLast < M
//   6  |x_N - x_1| < 1e-6 (or not a number)
//   1  the system is singular
//   0  fitted: the M coefficients are written
// On any status but 0 the coefficients keep what they held.

#include <cstdint>
#include <span>

namespace zevivad {

struct FitRequest {
  std::int32_t pointCount = 0;        // N
  std::int32_t coefficientCount = 0;  // M
  std::int32_t passFirst = 0;
  std::int32_t passLast = 0;
  std::int32_t slopeFirst = 0;
  std::int32_t slopeLast = 0;
  std::int32_t status = 0;
};

// Room for a system of order up to kMaxOrder: the M x M matrix by columns,
// then the right-hand side, then the solver's 2M pivot integers.
struct FitWorkArea {
  static constexpr int kMaxOrder = 13;
  double system[kMaxOrder * (kMaxOrder + 1)] = {};
  std::int32_t pivots[2 * kMaxOrder] = {};
};

void fitPolynomial(FitRequest& request, std::span<const double> x, std::span<const double> y,
                   const double (&slopes)[2], FitWorkArea& work, std::span<double> coefficients);

}  // namespace zevivad
