#include "numeric/field_editing.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "numeric/decimal_conversion.h"
#include "numeric/floating_point.h"
#include "numeric/free_number.h"
#include "tests/fixtures/random_doubles.h"

namespace zevivad {
namespace {

TEST(EditFixed, RoundsTheSignificandHalfUpAndFillsTheField) {
  struct Case {
    double x;
    int w;
    int d;
    std::string text;
  };
  const Case cases[] = {
      {0.125, 4, 2, " .13"},
      {0.145, 4, 2, " .15"},   // significand 145, though the double lies below
      {0.135, 4, 2, " .14"},
      {0.0, 10, 3, "      .000"},
      {-0.0, 10, 3, "      .000"},
      {0.25, 7, 3, "   .250"},
      {-0.25, 7, 3, "  -.250"},
      {0.5, 5, 3, " .500"},
      {0.213, 7, 3, "   .213"},
      {1e-5, 7, 3, "   .000"},
      {-1e-5, 7, 3, "   .000"},
      {-0.0004, 7, 3, "   .000"},
      {-0.0005, 7, 3, "  -.001"},
      {0.0005, 7, 3, "   .001"},
      {0.996, 5, 2, " 1.00"},
      {9.96, 5, 1, " 10.0"},
      {99.96, 5, 1, "100.0"},
      {999.96, 5, 1, "*****"},
      {0.995, 3, 2, "***"},
      {-1.25, 5, 2, "-1.25"},
      {-12.5, 4, 1, "****"},
      {12.0, 5, 2, "12.00"},
      {100.0, 5, 2, "*****"},  // a speed of 100 knots
      {99.994, 5, 2, "99.99"},
      {99.995, 5, 2, "*****"},
      {205.0, 10, 3, "   205.000"},
      {7737.2954, 10, 3, "  7737.295"},
      {0.0235, 8, 4, "   .0235"},
      {1e7, 9, 1, "*********"},  // an effective power of 10^7 kW
      {9999999.94, 9, 1, "9999999.9"},
      {0.4, 5, 0, "   0."},
      {0.6, 5, 0, "   1."},
      {-0.4, 5, 0, "   0."},
      {1234.5, 8, 0, "   1235."},
      {1.5e20, 25, 2, " 150000000000000000000.00"},  // digits beyond s are zeros
      {0.123456789, 12, 10, " .1234567890"},
      {-12.5, 60, 2, std::string(54, ' ') + "-12.50"},  // more blanks than a number's text takes
  };
  for (const auto& c : cases) EXPECT_EQ(editFixed(c.x, c.w, c.d), c.text) << c.x << " F" << c.w << "." << c.d;
}

TEST(EditFixed, ShortcutGivesTheTextOfTheSixteenDigitEditing) {
  std::mt19937_64 random(1416);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int formats[][2] = {{5, 2}, {7, 3}, {8, 3}, {8, 4}, {8, 1}, {9, 1}, {10, 3}, {5, 3}, {5, 0}, {12, 6}};
  for (int n = 0; n < 300000; ++n) {
    const auto& f = formats[n % 10];
    double x;
    switch (n % 4) {
      case 0:  // anywhere in the report's range
        x = std::pow(10.0, unit(random) * 16.0 - 8.0);
        break;
      case 1: {  // at or next to a tie of the field's last digit
        const double tie = (std::floor(unit(random) * 1e6) + 0.5) / std::pow(10.0, f[1]);
        x = std::nextafter(tie, (n & 8) ? 0.0 : 1e9);
        if (n & 16) x = tie;
        break;
      }
      case 2:  // decimal fractions read from a deck
        x = std::floor(unit(random) * 1e5) / 1000.0;
        break;
      default:  // ties at the 17th digit
        x = (std::floor(unit(random) * 1e15) + 0.5);
        break;
    }
    if (n & 32) x = -x;
    std::string fast, exact;
    appendFixed(fast, x, f[0], f[1]);
    appendFixedExact(exact, x, f[0], f[1]);
    ASSERT_EQ(fast, exact) << x << " F" << f[0] << "." << f[1];
  }
}

// The largest values fill their fields with asterisks under the run's own
// traps: editing them computes nothing that could overflow.
TEST(EditFixed, LargestValuesAreAsterisksUnderTheTraps) {
  EXPECT_EXIT(
      {
        enableFloatingPointTraps();
        std::string text = editFixed(1.7976931348623157e308, 9, 1) + editFixed(-1e306, 8, 4) + editFixed(4e15, 20, 3);
        std::fputs(text.c_str(), stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^\\*{17}4000000000000000.000$");
}

TEST(EditInteger, RightJustifiedOrAsterisks) {
  EXPECT_EQ(editInteger(3, 2), " 3");
  EXPECT_EQ(editInteger(-1, 10), "        -1");
  EXPECT_EQ(editInteger(0, 3), "  0");
  EXPECT_EQ(editInteger(123, 2), "**");
  EXPECT_EQ(editInteger(-2147483647 - 1, 11), "-2147483648");
}

TEST(EditText, PadsOrCuts) {
  EXPECT_EQ(editText("AB", 4), "  AB");
  EXPECT_EQ(editText("ABCDE", 3), "ABC");
  EXPECT_EQ(editText("SHIP  ", 6), "SHIP  ");  // trailing blanks kept
}

TEST(TruncateToInt32, TowardZeroAndInvalidOutsideTheRange) {
  EXPECT_EQ(truncateToInt32(2.9), 2);
  EXPECT_EQ(truncateToInt32(-1.5), -1);
  EXPECT_EQ(truncateToInt32(-0.9), 0);
  EXPECT_EQ(truncateToInt32(2147483647.9), 2147483647);
  EXPECT_EQ(truncateToInt32(-2147483648.9), -2147483647 - 1);
}

TEST(FreeNumber, FixedFormForOneToTenToTheSeven) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {
      {12.0, "12.000000000000000"},
      {0.25, "2.500000000000000E-001"},
      {0.0, "0.000000000000000E+000"},
      {-0.0, "0.000000000000000E+000"},
      {-0.05, "-5.000000000000000E-002"},
      {1e7, "1.000000000000000E+007"},
      {1e7 - 1, "9999999.000000000000000"},
      {1.0, "1.000000000000000"},
      {0.9999999999999999, "9.999999999999999E-001"},
      {0.99999999999999995, "1.000000000000000"},  // the nearest double is 1
      {498.0775186943381, "498.077518694338100"},
      {1.0 / 3.0, "3.333333333333333E-001"},
      {-1234.5678, "-1234.567800000000000"},
      {1.7976931348623157e308, "1.797693134862316E+308"},
      {5e-324, "4.940656458412465E-324"},
      {1.5e-100, "1.500000000000000E-100"},
  };
  for (const auto& c : cases) EXPECT_EQ([&] { std::string s; appendFreeNumber(s, c.x); return s; }(), c.text) << c.x;
}

// A value read back without its text is what its field reads back to, bit
// for bit, across the whole range and at the ends of the exact case; and
// that is the nearest double of the field's text.
TEST(FreeNumber, ReadBackIsTheFieldsValue) {
  auto fieldValue = [](double x) {
    char field[24];
    formatFreeNumberField(x, field);
    const std::optional<double> value = freeNumberFieldValue(field);
    const char* text = field;
    while (*text == ' ') ++text;
    double nearest = 0;
    const bool inRange = std::from_chars(text, field + 24, nearest).ec == std::errc();
    EXPECT_EQ(value.has_value(), inRange) << x;
    if (value && inRange) {
      EXPECT_EQ(*value, nearest) << std::string(field, 24);
    }
    return value;
  };
  auto same = [&](double x) {
    const std::optional<double> got = freeNumberReadBack(x), expected = fieldValue(x);
    ASSERT_EQ(got.has_value(), expected.has_value()) << x;
    if (!got) return;
    std::uint64_t a, b;
    std::memcpy(&a, &*got, sizeof a);
    std::memcpy(&b, &*expected, sizeof b);
    ASSERT_EQ(a, b) << std::hexfloat << x;
  };
  for (double x : {0.0, -0.0, 12.0, 1.0 / 3.0, -0.05, 9007199254740993.0, 9.007199254740993e15 * 3, 1e-7,
                   9.99999999999999e-8, 1e-6, 1e38, 9.999999999999999e38, 1e39, 4.9e-324, 2.2250738585072014e-308,
                   1.7976931348623157e308, -1.7976931348623157e308, 1.797693134862315e308})
    same(x);
  EXPECT_FALSE(freeNumberReadBack(1.7976931348623157e308));
  fixtures::RandomDoubles random(2026);
  for (int n = 0; n < 1000000; ++n) same(random.next());
  // Every double near 2^53 and 2^54 significands: odd and even, each side.
  for (double x : {0.9007199254740992, 1.8014398509481984, 9.007199254740992e5}) {
    for (int k = 0; k < 2000; ++k) {
      same(x);
      x = std::nextafter(x, 1e300);
    }
  }
}

}  // namespace
}  // namespace zevivad
