#include "numeric/field_editing.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "numeric/ascii_digits.h"
#include "numeric/decimal_conversion.h"
#include "numeric/floating_point.h"
#include "numeric/decimal16.h"

namespace zevivad {
namespace {

// A text in a field of width characters, field[0, width): right-justified
// after blanks, or asterisks when it is longer than the field.
void justifyInto(char* field, std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) {
    std::memset(field, '*', w);
    return;
  }
  std::memset(field, ' ', w - text.size());
  std::memcpy(field + (w - text.size()), text.data(), text.size());
}

void appendJustified(std::string& out, std::string_view text, int width) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(width));
  justifyInto(out.data() + at, text, width);
}

// n characters, in two overlapping words where they fit in 32: a call of
// memcpy costs a report field about as much as editing it.
inline void copyShort(char* to, const char* from, std::size_t n) {
  if (n >= 16 && n <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8 && n < 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    std::memcpy(to, from, n);
  }
}

// The field from x scaled in binary: x 10^d carries a relative error of at
// most 2^-53, the 16-digit significand one of 5e-16, so whenever the scaled
// value lies farther than 1e-15 of itself from the half between two
// integers, rounding it half up gives the integer the 16-digit editing
// gives. False when that is not certain (or x is too large), and the exact
// editing decides. Writes the width characters of the field.
bool editFixedFast(char* field, double x, int width, int decimals) {
  if (decimals > 15) return false;
  const double magnitude = std::fabs(x);
  if (!(magnitude < 4.0e15)) return false;  // nor can the scaling below overflow
  const double scaled = magnitude * kExactPowersOfTen[decimals];
  if (!(scaled < 4.0e15)) return false;
  // Below 2^52 the integer part is exact both as an integer and a double.
  const std::uint64_t whole = static_cast<std::uint64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);  // exact
  if (std::fabs(fraction - 0.5) <= scaled * 1e-15 + 1e-300) return false;
  std::uint64_t r = whole + (fraction > 0.5 ? 1 : 0);

  // The text backwards from its last digit: the d decimals, the point, the
  // digits before it (none below 1, "0." for 0 in Fw.0), the sign.
  char text[48];
  std::memset(text, ' ', sizeof text);  // the blanks before it
  char* const end = text + sizeof text;
  char* p = end;
  const bool minus = std::signbit(x) && r != 0;  // no minus on a zero
  for (int k = 0; k < decimals; ++k, r /= 10) *--p = static_cast<char>('0' + r % 10);
  *--p = '.';
  if (r != 0 || decimals == 0) {
    for (; r >= 100; r /= 100) {
      const char* pair = kDigitPairs.text + 2 * (r % 100);
      *--p = pair[1];
      *--p = pair[0];
    }
    if (r >= 10) {
      *--p = kDigitPairs.text[2 * r + 1];
      *--p = kDigitPairs.text[2 * r];
    } else {
      *--p = static_cast<char>('0' + r);
    }
  }
  if (minus) *--p = '-';
  const int length = static_cast<int>(end - p);
  if (length <= width && width - length <= p - text) {  // in one piece with the blanks before it
    copyShort(field, p - (width - length), static_cast<std::size_t>(width));
  } else {
    justifyInto(field, std::string_view(p, static_cast<std::size_t>(length)), width);
  }
  return true;
}

}  // namespace

void editFixedInto(char* field, double x, int width, int decimals) {
  if (editFixedFast(field, x, width, decimals)) return;
  std::string text;
  appendFixedExact(text, x, width, decimals);
  std::memcpy(field, text.data(), static_cast<std::size_t>(width));
}

void appendFixed(std::string& out, double x, int width, int decimals) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(width));
  editFixedInto(out.data() + at, x, width, decimals);
}

void appendFixedExact(std::string& out, double x, int width, int decimals) {
  Decimal16 decimal = toDecimal16(x);
  char digits[17];
  int length = decimal.length;
  for (int k = 0; k < length; ++k) digits[k] = decimal.digits[k];

  bool minus = decimal.negative;
  int i = decimal.exponent;             // digits before the point
  int n = decimals + decimal.exponent;  // digits to print
  if (n < 0) {
    i = -decimals;
    n = 0;
    length = 0;
    minus = false;
  } else {
    if (length > n) {
      bool up = digits[n] >= '5';
      length = n;
      if (up) {
        int k = n - 1;
        while (k >= 0 && digits[k] == '9') {
          digits[k] = '0';
          --k;
        }
        if (k >= 0) {
          ++digits[k];
        } else {  // the carry ran out of digits
          digits[0] = '1';
          length = 1;
          ++i;
          ++n;
        }
      }
    }
    bool allZero = true;
    for (int k = 0; k < length; ++k) allZero = allZero && digits[k] == '0';
    if (allZero) minus = false;
  }

  char text[400];
  int t = 0;
  int next = 0;  // next digit of s
  auto digit = [&]() { return next < length ? digits[next++] : '0'; };
  if (minus) text[t++] = '-';
  if (i == 0 && n == 0) text[t++] = '0';
  for (int k = 0; k < i; ++k) text[t++] = digit();
  text[t++] = '.';
  int after = 0;
  for (int k = 0; k < -i && after < decimals; ++k, ++after) text[t++] = '0';
  for (; after < decimals; ++after) text[t++] = digit();
  appendJustified(out, std::string_view(text, static_cast<std::size_t>(t)), width);
}

void appendInteger(std::string& out, std::int32_t v, int width) {
  char text[16];
  auto end = std::to_chars(text, text + sizeof text, v).ptr;
  appendJustified(out, std::string_view(text, static_cast<std::size_t>(end - text)), width);
}

void appendText(std::string& out, std::string_view s, int width) {
  if (static_cast<int>(s.size()) <= width) {
    out.append(static_cast<std::size_t>(width) - s.size(), ' ');
    out.append(s);
  } else {
    out.append(s.substr(0, static_cast<std::size_t>(width)));
  }
}

std::string editFixed(double x, int width, int decimals) {
  std::string out;
  appendFixed(out, x, width, decimals);
  return out;
}

std::string editInteger(std::int32_t v, int width) {
  std::string out;
  appendInteger(out, v, width);
  return out;
}

std::string editText(std::string_view s, int width) {
  std::string out;
  appendText(out, s, width);
  return out;
}

std::int32_t truncateToInt32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) raiseMathFault(MathFault::Invalid, nullptr);
  return static_cast<std::int32_t>(v);
}

}  // namespace zevivad
