#pragma once
// The free number form of the scratch file, from the 16-digit significand s
// and exponent e of toDecimal16:
//   1 <= e <= 7 (1 <= |x| < 10^7): e digits, the point, exactly 15 digits;
//   otherwise, zero included: one digit, the point, 15 digits, E, the
//   exponent e - 1 with its sign and exactly three digits.
// Digits beyond s are zeros; no plus sign before a positive value.
//
//   12         -> "12.000000000000000"
//   0.25       -> "2.500000000000000E-001"
//   0, -0      -> "0.000000000000000E+000"
//   -0.05      -> "-5.000000000000000E-002"
//   9999999    -> "9999999.000000000000000"
//   1e7        -> "1.000000000000000E+007"

#include <optional>
#include <string>

namespace zevivad {

// Writes the form into out (room for 24 characters); returns its length.
int formatFreeNumber(double x, char* out);

// The form right-justified in a field of 24 characters, blanks before it,
// as the scratch file holds it:
//   12    -> "      12.000000000000000"
//   -0.05 -> " -5.000000000000000E-002"
void formatFreeNumberField(double x, char* field);

void appendFreeNumber(std::string& out, double x);

// The double the field of x reads back to (freeNumberFieldValue of it),
// nothing beyond the range of a double: x rounded to its 16 digits. Where
// the 16 digits times the power of ten are exact doubles, one operation
// gives it without a text.
//   12      -> 12
//   1.0/3   -> 0.3333333333333333 (not 1.0/3)
//   -0.0    -> 0
//   1.7976931348623157e308 -> nothing (1.797693134862316E+308)
std::optional<double> freeNumberReadBack(double x);

}  // namespace zevivad
