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

}  // namespace zevivad
