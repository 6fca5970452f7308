// Fuzzing harness: number editing. The first eight bytes are a double (any
// bit pattern but infinities and NaN, which never reach the editing); the
// next two choose a field Fw.d (w 1 to 30, d 0 to w - 1).
//
// Checked:
//   toDecimal16 is the exact binary value rounded half up to 16 digits, by
//   the exact expansion that printf gives with enough digits (half up needs
//   only the 17th digit of the exact value);
//   the report field takes its shortcut only where it gives the exact text;
//   the free number form of the scratch file carries the same 16 digits and
//   reads back within one unit of the 16th digit (the largest doubles, which
//   round up beyond the range, read back as an overflow).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numeric/decimal16.h"
#include "numeric/field_editing.h"
#include "numeric/free_number.h"

namespace {

[[noreturn]] void fail(const char* what, double x) {
  std::fprintf(stderr, "number_editing_fuzz: %s for %a (%.17g)\n", what, x, x);
  std::abort();
}

// The 16 digits of |x| rounded half up and the exponent e of 0.s x 10^e.
std::string referenceDigits(double x, int* exponent) {
  // A double has at most 767 significant digits: with 780 after the point
  // of the %e form the expansion is exact.
  static char text[800];
  std::snprintf(text, sizeof text, "%.780e", std::fabs(x));
  std::string digits;
  digits += text[0];
  digits.append(text + 2, 16);  // 17 digits in all
  *exponent = std::atoi(std::strchr(text, 'e') + 1) + 1;
  bool up = digits[16] >= '5';
  digits.resize(16);
  if (up) {
    int i = 15;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      digits = "1";
      ++*exponent;
    } else {
      ++digits[static_cast<std::size_t>(i)];
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  double x;
  std::memcpy(&x, data, sizeof x);
  if (!std::isfinite(x)) return 0;
  const int width = 1 + data[8] % 30;
  const int decimals = data[9] % width;

  const zevivad::Decimal16 d = zevivad::toDecimal16(x);
  if (x == 0) {
    if (d.significand() != "0" || d.exponent != 0 || d.negative) fail("zero not as 0, e 0, positive", x);
  } else {
    int exponent = 0;
    std::string expected = referenceDigits(x, &exponent);
    if (d.significand() != expected || d.exponent != exponent) fail("toDecimal16 not the half-up 16 digits", x);
    if (d.negative != std::signbit(x)) fail("toDecimal16 with the wrong sign", x);
  }

  std::string fast, exact;
  zevivad::appendFixed(fast, x, width, decimals);
  zevivad::appendFixedExact(exact, x, width, decimals);
  if (fast != exact) fail("the field shortcut differs from the exact field", x);
  if (fast.size() != static_cast<std::size_t>(width)) fail("a field of another width", x);

  char free[32];
  const int n = zevivad::formatFreeNumber(x, free);
  free[n] = '\0';
  const double back = std::strtod(free, nullptr);
  std::string freeDigits;
  for (int i = 0; i < n && free[i] != 'E'; ++i) {
    if (free[i] >= '0' && free[i] <= '9') freeDigits += free[i];
  }
  while (freeDigits.size() > 1 && freeDigits.front() == '0') freeDigits.erase(0, 1);
  if (freeDigits.compare(0, d.significand().size(), d.significand()) != 0)
    fail("the free number form with other digits", x);
  // 16 digits read back lie within half a unit of the 16th digit of x, and
  // the form rounds half up: within one unit in all.
  // Only the largest doubles round up to 16 digits beyond the range; the
  // scratch-file reader reports such a number as an overflow.
  const bool beyondRange = std::isinf(back) && std::fabs(x) > 1.797693134862315e308;
  if (x != 0 && !beyondRange && !(std::fabs(back - x) <= std::fabs(x) * 1e-15))
    fail("the free number form reads back too far off", x);
  return 0;
}
