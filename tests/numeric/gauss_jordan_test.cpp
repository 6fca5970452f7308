#include "numeric/gauss_jordan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace zevivad {
namespace {

struct Solve {
  std::vector<double> A;  // by columns
  std::vector<double> b;
  std::vector<double> x;
  std::vector<std::int32_t> IW;
  std::int32_t status = -7;
};

Solve solve(int n, std::vector<double> A, std::vector<double> b, double xInitial = -99.0) {
  Solve s{std::move(A), std::move(b), std::vector<double>(static_cast<std::size_t>(n), xInitial),
          std::vector<std::int32_t>(static_cast<std::size_t>(2 * n), -5)};
  GaussJordanSolve(n, s.A, s.b, s.x, s.IW, s.status);
  return s;
}

TEST(GaussJordan, IdentityGivesBAndLeavesAUnchanged) {
  auto s = solve(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {4, -5, 6});
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.x, (std::vector<double>{4, -5, 6}));
  EXPECT_EQ(s.A, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(s.b, (std::vector<double>{4, -5, 6}));
  // No interchange: each pivot was found in its own row.
  EXPECT_EQ(s.IW[0], 1);
  EXPECT_EQ(s.IW[1], 2);
  EXPECT_EQ(s.IW[2], 3);
}

TEST(GaussJordan, OffDiagonalPivotIsInterchangedAndUndone) {
  // Rows (0, 1) and (1, 0): stored by columns as 0, 1, 1, 0.
  auto s = solve(2, {0, 1, 1, 0}, {3, 7});
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.x, (std::vector<double>{7, 3}));
  EXPECT_EQ(s.A, (std::vector<double>{0, 1, 1, 0}));  // its own inverse
  // The first pivot is (1, 2): rows 1 and 2 are interchanged, the second
  // pivot is then (1, 1).
  EXPECT_EQ(s.IW[1], 1);  // IW(2, 1): column 2's pivot was found in row 1
  EXPECT_EQ(s.IW[0], 1);  // IW(1, 1)
  EXPECT_EQ(s.IW[2], 2);  // IW(1, 2): the one interchange, at column 2
}

TEST(GaussJordan, TieGoesToTheLowestRowThenColumn) {
  // Rows (1, 2) and (2, 1): the magnitude 2 stands at (1, 2) and (2, 1);
  // (1, 2) is met first, so column 2 takes its pivot from row 1.
  auto s = solve(2, {1, 2, 2, 1}, {3, 3});
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.IW[1], 1);  // IW(2, 1): column 2's pivot row
  EXPECT_DOUBLE_EQ(s.x[0], 1.0);
  EXPECT_DOUBLE_EQ(s.x[1], 1.0);
}

TEST(GaussJordan, ZeroRowIsSingularAndLeavesXUntouched) {
  auto s = solve(3, {1, 0, 3, 2, 0, 1, 4, 0, 2}, {1, 2, 3}, 42.0);
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.x, (std::vector<double>{42, 42, 42}));
  EXPECT_EQ(s.b, (std::vector<double>{1, 2, 3}));
}

TEST(GaussJordan, TinyPivotIsUsedNotRefused) {
  auto s = solve(2, {1e-300, 0, 0, 1e-300}, {1e-300, 2e-300});
  EXPECT_EQ(s.status, 0);
  EXPECT_DOUBLE_EQ(s.x[0], 1.0);
  EXPECT_DOUBLE_EQ(s.x[1], 2.0);
}

TEST(GaussJordan, OrderZeroDoesNothing) {
  auto s = solve(0, {}, {});
  EXPECT_EQ(s.status, 0);
}

TEST(GaussJordan, RandomWellConditionedSystemsHaveSmallResiduals) {
  std::mt19937_64 random(1982);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (int n : {1, 2, 5, 8, 13}) {
    std::vector<double> A(static_cast<std::size_t>(n * n)), b(static_cast<std::size_t>(n));
    for (auto& a : A) a = value(random);
    for (int i = 0; i < n; ++i) A[static_cast<std::size_t>(i * n + i)] += n;  // diagonally dominant
    for (auto& v : b) v = value(random);
    const std::vector<double> original = A;
    auto s = solve(n, A, b);
    ASSERT_EQ(s.status, 0);
    for (int i = 0; i < n; ++i) {
      double residual = -b[static_cast<std::size_t>(i)];
      for (int j = 0; j < n; ++j)
        residual += original[static_cast<std::size_t>(j * n + i)] * s.x[static_cast<std::size_t>(j)];
      EXPECT_LT(std::fabs(residual), 1e-13) << "n = " << n << ", row " << i;
    }
    // A now holds the inverse: A^-1 A = I.
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
          sum += s.A[static_cast<std::size_t>(k * n + i)] * original[static_cast<std::size_t>(j * n + k)];
        EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-13);
      }
    }
  }
}

}  // namespace
}  // namespace zevivad
