#pragma once
// Editing of values into fixed-width output fields.
//
// editFixed(x, w, d), the field Fw.d, rounds the 16-digit significand of
// toDecimal16(x) half up once more, to d digits after the point. Values
// between -1 and 1 have no 0 before the point; a value that rounds to zero
// has no minus sign; a text longer than w gives w asterisks.
//
//   editFixed(0.125,   4, 2) -> " .13"      (half up)
//   editFixed(0.145,   4, 2) -> " .15"      (its significand is 145)
//   editFixed(0.0,    10, 3) -> "      .000"
//   editFixed(0.25,    7, 3) -> "   .250"
//   editFixed(-0.25,   7, 3) -> "  -.250"
//   editFixed(-0.0004, 7, 3) -> "   .000"   (no minus on a zero)
//   editFixed(-0.0005, 7, 3) -> "  -.001"
//   editFixed(0.996,   5, 2) -> " 1.00"     (carry into a new digit)
//   editFixed(9.96,    5, 1) -> " 10.0"
//   editFixed(0.995,   3, 2) -> "***"       (1.00 needs four characters)
//   editFixed(-1.25,   5, 2) -> "-1.25"     (fills the field exactly)
//   editFixed(-12.5,   4, 1) -> "****"
//
// editInteger(v, w), the field Iw: the digits, a minus sign when negative,
// right-justified; w asterisks when longer.
//   editInteger(3, 2) -> " 3"      editInteger(-1, 10) -> "        -1"
//
// editText(s, w), the field Aw: blanks and then all of s when w >= |s|,
// otherwise the first w characters of s.

#include <cstdint>
#include <string>
#include <string_view>

namespace zevivad {

void appendFixed(std::string& out, double x, int width, int decimals);
// The same field written over field[0, width).
void editFixedInto(char* field, double x, int width, int decimals);
// The same field, always by the 16-digit significand (appendFixed takes a
// shortcut through binary scaling where it gives the same text).
void appendFixedExact(std::string& out, double x, int width, int decimals);
void appendInteger(std::string& out, std::int32_t v, int width);
void appendText(std::string& out, std::string_view s, int width);

std::string editFixed(double x, int width, int decimals);
std::string editInteger(std::int32_t v, int width);
std::string editText(std::string_view s, int width);

// Np and Z are printed truncated toward zero; a value outside the 32-bit
// range is an invalid operation and ends the run.
std::int32_t truncateToInt32(double v);

}  // namespace zevivad
