#pragma once
// The 16-digit decimal form of a double, on which every printed number of
// the system rests: the report's fields and the scratch file.
//
// toDecimal16(x) gives the sign, a significand s of 1 to 16 digits and an
// exponent e with |x| = 0.s x 10^e, s being the exact binary value of x
// rounded half up to 16 significant digits (not half-even, not the shortest
// form that reads back). The first digit of s is not 0 and trailing zeros
// are removed; a rounding that carries past the first digit gives s = "1"
// and the next higher e. Zero, of either sign, is s = "0", e = 0, positive.
// All 16 bytes of digits are set: those beyond s hold '0'.
//
//   0.145   (just below 0.145)  -> s "145",  e 0
//   0.125                       -> s "125",  e 0
//   12                          -> s "12",   e 2
//   1e7                         -> s "1",    e 8
//   -0.05                       -> s "5",    e -1, negative
//   0.1 + 0.2 (0.3000000000000000444) -> s "3", e 0
//   2^-1074                     -> s "4940656458412465", e -323
//   -0.0                        -> s "0",    e 0, positive

#include <cstdint>
#include <string_view>

namespace zevivad {

struct Decimal16 {
  bool negative = false;
  int length = 1;    // digits in s
  int exponent = 0;  // e
  char digits[16] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};

  std::string_view significand() const { return std::string_view(digits, static_cast<std::size_t>(length)); }
};

Decimal16 toDecimal16(double x);

// The same rounding with all 16 digits of s, trailing zeros kept, as two
// words of eight ASCII digits (the first digit in the lowest byte of high):
//   12 -> high "12000000", low "00000000", e 2
// Zero is sixteen '0', e = 0, positive.
struct Decimal16Digits {
  bool negative = false;
  int exponent = 0;
  std::uint64_t high = 0x3030303030303030ull;
  std::uint64_t low = 0x3030303030303030ull;
};

Decimal16Digits toDecimal16Digits(double x);

// The same rounding as a whole number: |x| = s x 10^(e - 16) with s of
// exactly 16 digits (10^15 <= s < 10^16). Zero is s = 0, e = 0, positive.
//   12   -> s 1200000000000000, e 2
//   -0.05 -> s 5000000000000000, e -1, negative
struct Decimal16Integer {
  bool negative = false;
  int exponent = 0;
  std::uint64_t significand = 0;
};

Decimal16Integer toDecimal16Integer(double x);

}  // namespace zevivad
