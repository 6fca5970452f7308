#include "numeric/decimal_conversion.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "numeric/ascii_digits.h"

namespace zevivad {
namespace {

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
  const std::uint64_t v = load8(text);
  if (nonDigitBytes(v) != 0) return -1;
  return static_cast<long long>(eightDigitsValue(v));
}

// The 16 significant digits of k digits before the point and the 15 after
// it, the last k - 1 of which must be zeros. The divisors are constants,
// one case per length of the integer part.
inline bool joinSignificand(int k, std::uint64_t integer, std::uint64_t fraction, std::uint64_t* significand) {
  switch (k) {
#define ZEVIVAD_FREE_NUMBER_DIGITS(K, SCALE)                                   \
  case K:                                                                      \
    if (fraction % SCALE != 0) return false;                                   \
    *significand = integer * (1000000000000000ull / SCALE) + fraction / SCALE; \
    return true;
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
}

// The 15 digits after the point, read eight at a time (digits 1-8 and
// 8-15); -1 when one is no digit.
long long fifteenDigits(const char* text) {
  const long long a = eightDigits(text), b = eightDigits(text + 7);
  if (a < 0 || b < 0) return -1;
  return a * 10000000ll + b % 10000000ll;
}

// The 15 digits after the point, known to be digits, from the point on:
// the point is read as a leading zero of the first seven.
std::uint64_t fifteenDigitsAfter(const char* point) {
  return eightDigitsValue((load8(point) & ~std::uint64_t{0xFF}) | '0') * 100000000ull +
         eightDigitsValue(load8(point + 8));
}

// The exponent part E(+|-)ddd as the power of ten it stands for, or false.
bool exponentPart(const char* text, int* e) {
  if (text[0] != 'E' || (text[1] != '+' && text[1] != '-')) return false;
  const unsigned e2 = static_cast<unsigned>(text[2] - '0'), e1 = static_cast<unsigned>(text[3] - '0'),
                 e0 = static_cast<unsigned>(text[4] - '0');
  if (e2 > 9 || e1 > 9 || e0 > 9) return false;
  const int magnitude = static_cast<int>(e2 * 100 + e1 * 10 + e0);
  *e = text[1] == '-' ? -magnitude : magnitude;
  return true;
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
  const long long fraction = fifteenDigits(point + 1);
  if (fraction < 0 || !joinSignificand(k, integer, static_cast<std::uint64_t>(fraction), significand)) return false;
  const char* rest = point + 16;
  if (rest == last) {
    *exponent10 = k - 16;
    return true;
  }
  int e = 0;
  if (k != 1 || last - rest != 5 || !exponentPart(rest, &e)) return false;
  *exponent10 = e - 15;
  return true;
}

// The free number right-justified in a field of 24 characters with nothing
// but blanks before it, checked as a whole by eight-byte masks; with
// Convert, also taken apart into significand x 10^exponent10. The checks
// are those of scanFreeNumber on the number's text, with the exponent of
// the form kept from -299 to 299 (well in range).
template <bool Convert>
bool scanFreeNumberField(const char* field, bool* negative, std::uint64_t* significand, std::int64_t* exponent10) {
  const std::uint64_t head = load8(field), middle = load8(field + 8), tail = load8(field + 16);
  if (field[8] == '.') {
    // [blanks][-]d{k}.d{15}: the k digits end in column 8 and fill it; the
    // point is column 9 (the lowest byte of middle).
    if ((nonDigitBytes(middle) & ~std::uint64_t{0x80}) != 0 || nonDigitBytes(tail) != 0) return false;
    const int k = std::countl_zero(nonDigitBytes(head)) / 8;
    if (k < 1 || k > 7) return false;
    // Of the 15 digits after the point, the last k - 1 are zeros.
    if (k > 1 && ((tail ^ kZeroBytes) >> (8 * (9 - k))) != 0) return false;
    const std::uint64_t before = ~std::uint64_t{0} >> (8 * k);  // the bytes before the digits
    const std::uint64_t pad = (head ^ kBlankBytes) & before;
    if (pad != 0 && pad != std::uint64_t{'-' ^ ' '} << (56 - 8 * k)) return false;
    if constexpr (Convert) {
      *negative = pad != 0;
      const std::uint64_t integer = eightDigitsValue((head & ~before) | (kZeroBytes & before));
      (void)joinSignificand(k, integer, fifteenDigitsAfter(field + 8), significand);
      *exponent10 = k - 16;
    }
    return true;
  }
  // [blanks][-]d.d{15}E(+|-)ddd: the point in column 4, E in column 20.
  constexpr std::uint64_t kHeadDigits = 0xFFFFFFFF00FF0000ull;  // columns 3 and 5-8
  constexpr std::uint64_t kTailDigits = 0xFFFFFF0000FFFFFFull;  // columns 17-19 and 22-24
  const std::uint64_t start = head & 0xFFFF;
  if (field[3] != '.' || (start != 0x2020 && start != 0x2D20) || (nonDigitBytes(head) & kHeadDigits) != 0 ||
      nonDigitBytes(middle) != 0 || (nonDigitBytes(tail) & kTailDigits) != 0 || field[19] != 'E' ||
      (field[20] != '+' && field[20] != '-') || field[21] > '2')
    return false;
  if constexpr (Convert) {
    *negative = start == 0x2D20;
    *significand = static_cast<std::uint64_t>(field[2] - '0') * 1000000000000000ull + fifteenDigitsAfter(field + 3);
    int e = 0;
    (void)exponentPart(field + 19, &e);
    *exponent10 = e - 15;
  }
  return true;
}

// Far from the ends of the range of a double: an exponent of the form from
// -299 to 299.
bool wellInRange(std::int64_t exponent10) { return exponent10 > -315 && exponent10 < 285; }

// The nearest double of a scanned free number, whose text is [text, last)
// with any blanks before it: exactly where it can, otherwise as the library
// rounds the digits.
[[gnu::always_inline]] inline bool freeNumberValue(bool negative, std::uint64_t significand, std::int64_t exponent10,
                                                   const char* text, const char* last, double* value) {
  double magnitude;
  if (!exactDecimalToDouble(significand, exponent10, &magnitude)) {
    while (*text == ' ') ++text;
    if (negative) ++text;
    auto [end, error] = std::from_chars(text, last, magnitude);
    if (error != std::errc() || end != last) return false;
  }
  *value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

std::optional<double> parseFreeNumber(const char* first, const char* last) {
  bool negative = false;
  std::uint64_t significand = 0;
  std::int64_t exponent10 = 0;
  double value;
  if (!scanFreeNumber(first, last, &negative, &significand, &exponent10) ||
      !freeNumberValue(negative, significand, exponent10, first, last, &value))
    return std::nullopt;
  return value;
}

bool isFreeNumberWellInRange(const char* first, const char* last) {
  bool negative = false;
  std::uint64_t significand = 0;
  std::int64_t exponent10 = 0;
  return scanFreeNumber(first, last, &negative, &significand, &exponent10) && wellInRange(exponent10);
}

bool parseFreeNumberField(const char* field, double* value) {
  bool negative = false;
  std::uint64_t significand = 0;
  std::int64_t exponent10 = 0;
  if (!scanFreeNumberField<true>(field, &negative, &significand, &exponent10)) return false;
  return freeNumberValue(negative, significand, exponent10, field, field + 24, value);
}

std::optional<double> freeNumberFieldValue(const char* field) {
  double value;
  if (parseFreeNumberField(field, &value)) return value;
  const char* first = field;
  while (*first == ' ') ++first;
  bool tooLarge = false;
  return parseDecimalNumber(first, field + 24, &tooLarge);
}

bool isFreeNumberFieldWellInRange(const char* field) {
  bool negative = false;
  std::uint64_t significand = 0;
  std::int64_t exponent10 = 0;
  return scanFreeNumberField<false>(field, &negative, &significand, &exponent10);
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
