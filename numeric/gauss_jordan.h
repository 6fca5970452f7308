#pragma once
// Gauss-Jordan elimination with full pivoting: solves A x = b of order n by
// inverting A in place and forming x as the inverse times b.
//
// A is n x n, stored by columns: element (i, j), 1-based, at (j-1)*n + (i-1);
// on success it holds the inverse. b is not changed. x is written only on
// success. IW holds 2n integers of pivot bookkeeping, by columns: IW(i, 1) at
// i-1, IW(i, 2) at n+i-1. status is 0 when solved, 1 at an exact zero pivot
// (no tolerance: a tiny pivot is used).
//
// The pivot is the largest magnitude among the rows and columns not yet
// used, the first met in row order, then column order, winning a tie.

#include <cstdint>
#include <span>

namespace zevivad {

void GaussJordanSolve(std::int32_t n, std::span<double> A, std::span<const double> b, std::span<double> x,
                      std::span<std::int32_t> IW, std::int32_t& status);

}  // namespace zevivad
