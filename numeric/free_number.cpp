#include "numeric/free_number.h"

#include <cstring>

#include "numeric/ascii_digits.h"
#include "numeric/decimal16.h"
#include "numeric/decimal_conversion.h"
#include "numeric/wide_integer.h"

namespace zevivad {

void formatFreeNumberField(double x, char* field) {
  const Decimal16Digits d = toDecimal16Digits(x);
  // The digits of s as one 128-bit word, digit i in byte i; the field is
  // put together in three words of eight characters.
  const u128 s = d.high | static_cast<u128>(d.low) << 64;
  const int e = d.exponent;
  std::uint64_t words[3];
  if (x != 0.0 && e >= 1 && e <= 7) {
    // Blanks, the e digits before the point ending in column 8, the point,
    // and the next 15 digits (zeros beyond s).
    words[0] = (kBlankBytes >> (8 * e)) | (d.high << (8 * (8 - e)));
    if (d.negative) words[0] ^= std::uint64_t{' ' ^ '-'} << (8 * (7 - e));
    const u128 zeros = kZeroBytes | static_cast<u128>(kZeroBytes) << 64;
    const u128 after = (s >> (8 * e)) | (zeros << (128 - 8 * e));
    words[1] = '.' | static_cast<std::uint64_t>(after) << 8;
    words[2] = static_cast<std::uint64_t>(after >> 56);
  } else {
    // Two blanks (a minus in the second), the first digit, the point, 15
    // digits, E, the sign and three digits of e - 1.
    words[0] = 0x2020 | (d.high & 0xFF) << 16 | std::uint64_t{'.'} << 24 | (d.high >> 8) << 32;
    if (d.negative) words[0] ^= std::uint64_t{' ' ^ '-'} << 8;
    words[1] = static_cast<std::uint64_t>(s >> 40);
    int shown = x == 0.0 ? 0 : e - 1;
    const std::uint64_t sign = shown < 0 ? '-' : '+';
    if (shown < 0) shown = -shown;
    const std::uint64_t exponent = static_cast<std::uint64_t>('0' + shown / 100) |
                                   static_cast<std::uint64_t>('0' + shown / 10 % 10) << 8 |
                                   static_cast<std::uint64_t>('0' + shown % 10) << 16;
    words[2] = d.low >> 40 | std::uint64_t{'E'} << 24 | sign << 32 | exponent << 40;
  }
  std::memcpy(field, words, 24);
}

int formatFreeNumber(double x, char* out) {
  char field[24];
  formatFreeNumberField(x, field);
  int blanks = 0;
  while (field[blanks] == ' ') ++blanks;
  std::memcpy(out, field + blanks, static_cast<std::size_t>(24 - blanks));
  return 24 - blanks;
}

void appendFreeNumber(std::string& out, double x) {
  char text[24];
  out.append(text, static_cast<std::size_t>(formatFreeNumber(x, text)));
}

std::optional<double> freeNumberReadBack(double x) {
  const Decimal16Integer d = toDecimal16Integer(x);
  double magnitude;
  if (exactDecimalToDouble(d.significand, d.exponent - 16, &magnitude)) return d.negative ? -magnitude : magnitude;
  char field[24];
  formatFreeNumberField(x, field);
  return freeNumberFieldValue(field);
}

}  // namespace zevivad
