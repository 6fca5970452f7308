#include "numeric/decimal16.h"
#include "numeric/ascii_digits.h"
#include "tests/fixtures/random_doubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace zevivad {
namespace {

// The reference: every digit of the exact value (a double has at most 767
// significant digits), then half up at the 17th.
std::string referenceSignificand(double x, int* exponent) {
  char text[1000];
  auto end = std::to_chars(text, text + sizeof text - 1, std::fabs(x), std::chars_format::scientific, 800).ptr;
  *end = '\0';
  const char* exponentMark = std::find(text, end, 'e');
  std::string digits(1, text[0]);
  digits.append(text + 2, static_cast<std::size_t>(exponentMark - (text + 2)));
  int e = std::atoi(exponentMark + 1) + 1;
  std::string sig(digits, 0, 16);
  if (digits[16] >= '5') {
    int k = 15;
    while (k >= 0 && sig[static_cast<std::size_t>(k)] == '9') sig[static_cast<std::size_t>(k--)] = '0';
    if (k < 0) {
      sig.assign(1, '1');
      ++e;
    } else {
      ++sig[static_cast<std::size_t>(k)];
    }
  }
  while (sig.size() > 1 && sig.back() == '0') sig.pop_back();
  *exponent = e;
  return sig;
}

TEST(Decimal16, WorkedValues) {
  struct Case {
    double x;
    const char* s;
    int e;
    bool negative;
  };
  const Case cases[] = {
      {0.145, "145", 0, false},      // just below 0.145, but 1449999999999999|9 rounds up
      {0.125, "125", 0, false},
      {12.0, "12", 2, false},
      {1e7, "1", 8, false},
      {9999999.0, "9999999", 7, false},
      {-0.05, "5", -1, true},
      {0.1 + 0.2, "3", 0, false},
      {1.0 / 3.0, "3333333333333333", 0, false},
      {2.0 / 3.0, "6666666666666666", 0, false},  // ...6666|2966 rounds down
      {5e-324, "4940656458412465", -323, false},
      {1.7976931348623157e308, "1797693134862316", 309, false},
      {0.0, "0", 0, false},
      {-0.0, "0", 0, false},
      {9007199254740993.0, "9007199254740992", 16, false},  // 2^53 + 1 is not a double
      // 2^-3 x (1 + 2^-52)... a value whose 17th digit is exactly 5 followed
      // by more digits, and one that is an exact tie at the 17th digit:
      {0.30000000000000004, "3", 0, false},
      {1000000000000000.5, "1000000000000001", 16, false},  // exact tie: half up, not to even
      {1000000000000002.5, "1000000000000003", 16, false},
  };
  for (const auto& c : cases) {
    Decimal16 d = toDecimal16(c.x);
    EXPECT_EQ(d.significand(), c.s) << c.x;
    EXPECT_EQ(d.exponent, c.e) << c.x;
    EXPECT_EQ(d.negative, c.negative) << c.x;
  }
}

// The eight digits of a word, by its lanes: every value below 10^4 (the
// second half all zeros) and every multiple of 10^4 with it (the first all
// zeros), a stride through the rest, and the largest.
TEST(Decimal16, EightDigitsOfAWord) {
  auto same = [](std::uint32_t v) {
    char expected[16];  // room for any unsigned, though v < 10^8
    std::snprintf(expected, sizeof expected, "%08u", static_cast<unsigned>(v));
    const std::uint64_t word = eightDigitsAscii(v);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(&word), 8), expected);
  };
  for (std::uint32_t v = 0; v < 10000; ++v) {
    same(v);
    same(v * 10000);
  }
  for (std::uint32_t v = 0; v < 100000000; v += 997) same(v);
  same(99999999);
}

TEST(Decimal16, AgreesWithTheExactExpansionAcrossTheWholeRange) {
  fixtures::RandomDoubles random(1984);
  for (int n = 0; n < 200000; ++n) {
    const double x = random.next();
    int e = 0;
    std::string expected = referenceSignificand(x, &e);
    Decimal16 d = toDecimal16(x);
    ASSERT_EQ(d.significand(), expected) << x;
    ASSERT_EQ(d.exponent, e) << x;
    ASSERT_EQ(d.negative, std::signbit(x)) << x;
  }
}

TEST(Decimal16, ExactTiesAtTheSeventeenthDigitRoundUp) {
  // k + 0.5 for integers k of 16 digits are doubles with an exact tie.
  std::mt19937_64 random(7);
  for (int n = 0; n < 1000; ++n) {
    std::uint64_t k = 1000000000000000ull + random() % 3000000000000000ull;
    double x = static_cast<double>(k) + 0.5;
    ASSERT_EQ(x - 0.5, static_cast<double>(k));
    Decimal16 d = toDecimal16(x);
    std::string expected = std::to_string(k + 1);
    while (expected.size() > 1 && expected.back() == '0') expected.pop_back();
    ASSERT_EQ(d.significand(), expected) << k;
  }
}

}  // namespace
}  // namespace zevivad
