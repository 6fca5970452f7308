#include "numeric/decimal_conversion.h"

#include <charconv>
#include <cstring>

namespace zevivad {
namespace {

// Both the significand and the power of ten are exact doubles here, so one
// correctly rounded operation gives the nearest double; false when they are
// not.
inline bool exactDecimalToDouble(std::uint64_t significand, std::int64_t exponent10, double* value) {
  if (significand > (std::uint64_t{1} << 53) || exponent10 < -22 || exponent10 > 22) return false;
  const double s = static_cast<double>(significand);
  *value = exponent10 >= 0 ? s * kExactPowersOfTen[exponent10] : s / kExactPowersOfTen[-exponent10];
  return true;
}

int decimalDigitCount(std::uint64_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// Eight ASCII digits to their value, or -1 when one of them is no digit.
long long eightDigits(const char* text) {
  std::uint64_t v;
  std::memcpy(&v, text, 8);
  if ((((v & 0xF0F0F0F0F0F0F0F0ull) | (((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) !=
       0x3333333333333333ull))
    return -1;
  v = (v & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
  return static_cast<long long>((v & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32);
}

// The free number form taken apart: significand x 10^exponent10; false when
// the text is not of that form.
bool scanFreeNumber(const char* first, const char* last, bool* negative, std::uint64_t* significand,
                    std::int64_t* exponent10) {
  const char* p = first;
  *negative = p != last && *p == '-';
  if (*negative) ++p;
  // k digits before the point, then exactly 15 digits.
  int k = 0;
  std::uint64_t integer = 0;
  while (p + k != last && k < 8 && static_cast<unsigned>(p[k] - '0') < 10) {
    integer = integer * 10 + static_cast<unsigned>(p[k] - '0');
    ++k;
  }
  const char* point = p + k;
  if (k < 1 || k > 7 || last - point < 16 || *point != '.') return false;
  // Fraction digits 1-8 and 8-15, read eight at a time.
  const long long a = eightDigits(point + 1), b = eightDigits(point + 8);
  if (a < 0 || b < 0) return false;
  const std::uint64_t fraction = static_cast<std::uint64_t>(a) * 10000000ull + static_cast<std::uint64_t>(b) % 10000000ull;
  // The 16 significant digits; those after them are zeros. The divisors
  // are constants, one case per length of the integer part.
  switch (k) {
#define ZEVIVAD_FREE_NUMBER_DIGITS(K, SCALE)                                   \
  case K:                                                                      \
    if (fraction % SCALE != 0) return false;                                   \
    *significand = integer * (1000000000000000ull / SCALE) + fraction / SCALE; \
    break;
    ZEVIVAD_FREE_NUMBER_DIGITS(1, 1ull)
    ZEVIVAD_FREE_NUMBER_DIGITS(2, 10ull)
    ZEVIVAD_FREE_NUMBER_DIGITS(3, 100ull)
    ZEVIVAD_FREE_NUMBER_DIGITS(4, 1000ull)
    ZEVIVAD_FREE_NUMBER_DIGITS(5, 10000ull)
    ZEVIVAD_FREE_NUMBER_DIGITS(6, 100000ull)
    ZEVIVAD_FREE_NUMBER_DIGITS(7, 1000000ull)
#undef ZEVIVAD_FREE_NUMBER_DIGITS
    default:
      return false;
  }
  const char* rest = point + 16;
  if (rest == last) {
    *exponent10 = k - 16;
    return true;
  }
  if (k != 1 || last - rest != 5 || rest[0] != 'E' || (rest[1] != '+' && rest[1] != '-')) return false;
  const unsigned e2 = static_cast<unsigned>(rest[2] - '0'), e1 = static_cast<unsigned>(rest[3] - '0'),
                 e0 = static_cast<unsigned>(rest[4] - '0');
  if (e2 > 9 || e1 > 9 || e0 > 9) return false;
  const int e = static_cast<int>(e2 * 100 + e1 * 10 + e0);
  *exponent10 = (rest[1] == '-' ? -e : e) - 15;
  return true;
}

}  // namespace

std::optional<double> parseFreeNumber(const char* first, const char* last) {
  bool negative = false;
  std::uint64_t significand = 0;
  std::int64_t exponent10 = 0;
  if (!scanFreeNumber(first, last, &negative, &significand, &exponent10)) return std::nullopt;
  double magnitude;
  if (!exactDecimalToDouble(significand, exponent10, &magnitude)) {
    // Beyond the exact fast path: the library rounds the text itself.
    auto [end, error] = std::from_chars(first + (negative ? 1 : 0), last, magnitude);
    if (error != std::errc() || end != last) return std::nullopt;
  }
  return negative ? -magnitude : magnitude;
}

bool isFreeNumberWellInRange(const char* first, const char* last) {
  bool negative = false;
  std::uint64_t significand = 0;
  std::int64_t exponent10 = 0;
  // An exponent of the form from -299 to 299 is nowhere near the ends of
  // the range of a double.
  return scanFreeNumber(first, last, &negative, &significand, &exponent10) && exponent10 > -315 &&
         exponent10 < 285;
}

std::optional<double> decimalToDouble(std::uint64_t significand, std::int64_t exponent10) {
  if (significand == 0) return 0.0;
  if (significand > (std::uint64_t{1} << 53) || exponent10 < -22) {
    while (significand % 10 == 0) {  // 14000 x 10^-3 is 14 x 10^0
      significand /= 10;
      ++exponent10;
    }
  }
  double exact;
  if (exactDecimalToDouble(significand, exponent10, &exact)) return exact;
  int digits = decimalDigitCount(significand);
  // Far outside the range of a double either way: keep the text short.
  if (exponent10 + digits > 400) return std::nullopt;
  if (exponent10 + digits < -400) return 0.0;
  char text[48];
  char* end = std::to_chars(text, text + 24, significand).ptr;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, exponent10).ptr;
  double value = 0.0;
  auto [stop, error] = std::from_chars(text, end, value);
  (void)stop;
  if (error == std::errc::result_out_of_range) {
    if (exponent10 + digits > 0) return std::nullopt;
    return 0.0;  // underflow
  }
  return value;
}

std::optional<double> parseDecimalNumber(const char* first, const char* last, bool* tooLarge) {
  *tooLarge = false;
  if (auto value = parseFreeNumber(first, last)) return value;
  const char* p = first;
  bool negative = false;
  if (p != last && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // Zeros after the last nonzero digit are held back and only multiplied in
  // when a nonzero digit follows, so 14.000000000000000 is 14 x 10^0.
  std::uint64_t significand = 0;
  int kept = 0;  // significant digits in significand, held-back zeros included
  int heldZeros = 0;
  std::int64_t exponent10 = 0;
  bool anyDigit = false;
  bool point = false;
  bool exactTail = true;  // every digit beyond the first 19 is 0
  for (; p != last; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    if (digit < 10) {
      anyDigit = true;
      if (point) --exponent10;
      if (digit == 0) {
        if (significand != 0) ++heldZeros;  // leading zeros only place the point
        continue;
      }
      if (kept + heldZeros + 1 > 19) {
        // Beyond 19 digits: the library rounds the whole text; this digit
        // and the zeros before it only count for the magnitude here.
        exactTail = false;
        exponent10 += heldZeros + 1;
        heldZeros = 0;
        continue;
      }
      for (; heldZeros > 0; --heldZeros, ++kept) significand *= 10;
      significand = significand * 10 + digit;
      ++kept;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  exponent10 += heldZeros;  // the held-back zeros, as a power of ten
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
