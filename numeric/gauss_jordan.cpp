/*
 * Works in place: each pass picks a pivot, swaps its row onto the diagonal and clears its column,
 * so the inverse grows in the matrix's own storage. IW carries the record of pivots and swaps from
 * the elimination to the loop that undoes them; only then is x formed.
 */
#include "numeric/gauss_jordan.h"

#include <cmath>
#include <utility>

namespace zevivad {

void GaussJordanSolve(std::int32_t n, std::span<double> A, std::span<const double> b, std::span<double> x,
                      std::span<std::int32_t> IW, std::int32_t& status) {
  auto a = [&](int i, int j) -> double& { return A[static_cast<std::size_t>((j - 1) * n + (i - 1))]; };
  auto pivotRowOf = [&](int j) -> std::int32_t& { return IW[static_cast<std::size_t>(j - 1)]; };
  auto interchange = [&](int k) -> std::int32_t& { return IW[static_cast<std::size_t>(n + k - 1)]; };

  status = 0;
  for (int i = 1; i <= n; ++i) pivotRowOf(i) = 0;
  int m = 0;

  for (;;) {
    // Pivot search over the rows and columns not yet used.
    double big = -1.0;
    int r = 0, c = 0;
    for (int i = 1; i <= n; ++i) {
      // Once swapped, the pivot of column c sits in row c, so this one mark retires both the row
      // and the column.
      if (pivotRowOf(i) != 0) continue;
      for (int j = 1; j <= n; ++j) {
        if (pivotRowOf(j) != 0) continue;
        if (std::fabs(a(i, j)) - big > 0.0) {
          r = i;
          c = j;
          big = std::fabs(a(i, j));
        }
      }
    }
    if (big < 0.0) break;  // every pivot done
    if (big == 0.0) {
      status = 1;
      return;
    }

    pivotRowOf(c) = r;
    if (r != c) {
      for (int j = 1; j <= n; ++j) std::swap(a(r, j), a(c, j));
      ++m;
      interchange(m) = c;
    }

    const double p = a(c, c);
    // Putting 1 here before the scaling leaves 1/p, the inverse's element, where the pivot was.
    a(c, c) = 1.0;
    const double reciprocal = 1.0 / p;
    for (int j = 1; j <= n; ++j) a(c, j) = a(c, j) * reciprocal;

    for (int i = 1; i <= n; ++i) {
      if (i == c) continue;
      const double f = a(i, c);
      a(i, c) = 0.0;
      for (int j = 1; j <= n; ++j) a(i, j) = a(i, j) - a(c, j) * f;
    }
  }

  // Undo the row interchanges as column interchanges, the last one first.
  for (int k = m; k >= 1; --k) {
    // For rows (0 2), (4 0) the pivot 4 swaps rows 1 and 2; the reduced diagonal 0.25, 0.5 becomes
    // rows (0 0.25), (0.5 0) here.
    const int col = interchange(k);
    const int row = pivotRowOf(col);
    for (int i = 1; i <= n; ++i) std::swap(a(i, row), a(i, col));
  }

  for (int i = 1; i <= n; ++i) {
    x[static_cast<std::size_t>(i - 1)] = 0.0;
    for (int k = 1; k <= n; ++k)
      x[static_cast<std::size_t>(i - 1)] = x[static_cast<std::size_t>(i - 1)] + a(i, k) * b[static_cast<std::size_t>(k - 1)];
  }
}

}  // namespace zevivad
