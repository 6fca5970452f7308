#include "numeric/decimal_conversion.h"

#include <charconv>
#include <cstdio>

namespace zevivad {
namespace {

constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

int decimalDigitCount(std::uint64_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

}  // namespace

std::optional<double> decimalToDouble(std::uint64_t significand, std::int64_t exponent10) {
  if (significand == 0) return 0.0;
  // Both the significand and the power of ten are exact doubles here, so one
  // correctly rounded operation gives the nearest double.
  if (significand <= (std::uint64_t{1} << 53) && exponent10 >= -22 && exponent10 <= 22) {
    double s = static_cast<double>(significand);
    if (exponent10 >= 0) return s * exactPowersOfTen[exponent10];
    return s / exactPowersOfTen[-exponent10];
  }
  int digits = decimalDigitCount(significand);
  // Far outside the range of a double either way: keep the text short.
  if (exponent10 + digits > 400) return std::nullopt;
  if (exponent10 + digits < -400) return 0.0;
  char text[48];
  int length = std::snprintf(text, sizeof text, "%llue%lld",
                             static_cast<unsigned long long>(significand),
                             static_cast<long long>(exponent10));
  double value = 0.0;
  auto [end, error] = std::from_chars(text, text + length, value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    if (exponent10 + digits > 0) return std::nullopt;
    return 0.0;  // underflow
  }
  return value;
}

std::optional<double> parseDecimalNumber(const char* first, const char* last, bool* tooLarge) {
  *tooLarge = false;
  const char* p = first;
  bool negative = false;
  if (p != last && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  std::uint64_t significand = 0;
  int kept = 0;
  std::int64_t exponent10 = 0;
  bool anyDigit = false;
  bool point = false;
  bool exactTail = true;  // every digit beyond the first 19 is 0
  for (; p != last; ++p) {
    char c = *p;
    if (c >= '0' && c <= '9') {
      anyDigit = true;
      if (significand == 0 && c == '0') {
        if (point) --exponent10;
      } else if (kept < 19) {
        significand = significand * 10 + static_cast<unsigned>(c - '0');
        ++kept;
        if (point) --exponent10;
      } else {
        if (c != '0') exactTail = false;
        if (!point) ++exponent10;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return std::nullopt;
  if (p != last) {
    if (*p != 'E' && *p != 'e') return std::nullopt;
    ++p;
    bool negativeExponent = false;
    if (p != last && (*p == '+' || *p == '-')) {
      negativeExponent = *p == '-';
      ++p;
    }
    if (p == last) return std::nullopt;
    std::int64_t e = 0;
    for (; p != last; ++p) {
      if (*p < '0' || *p > '9') return std::nullopt;
      if (e < 100000) e = e * 10 + (*p - '0');
    }
    exponent10 += negativeExponent ? -e : e;
  }
  std::optional<double> value;
  if (exactTail) {
    value = decimalToDouble(significand, exponent10);
  } else {
    // More than 19 significant digits: let the library round the whole text.
    const char* unsignedStart = first + ((*first == '+' || *first == '-') ? 1 : 0);
    double v = 0.0;
    auto [end, error] = std::from_chars(unsignedStart, last, v);
    (void)end;
    if (error == std::errc::result_out_of_range) {
      if (exponent10 + kept > 0) value = std::nullopt;
      else value = 0.0;
    } else {
      value = v;
    }
  }
  if (!value) {
    *tooLarge = true;
    return std::nullopt;
  }
  return negative ? -*value : *value;
}

}  // namespace zevivad
