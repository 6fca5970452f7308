#include "companion/shown_number.h"

#include <cstdio>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zevivad {
namespace {

// The shortest digits in the scientific form ("9.9047e+01"), written out
// with a point where the exponent is moderate: 1e-05 <= |x| < 1e16.
std::string spelled(const char* text, const char* end) {
  const std::string scientific(text, end);
  const std::size_t e = scientific.find('e');
  if (e == std::string::npos) return scientific;  // inf, nan
  const int exponent = std::atoi(scientific.c_str() + e + 1);
  if (exponent < -5 || exponent >= 16) return scientific;
  bool negative = false;
  std::string digits;
  // Leaves the bare digits, 9.9047 becoming 99047, and keeps the sign aside so that it does not
  // upset the digit counts below.
  for (char c : scientific.substr(0, e)) {
    if (c == '-') negative = true;
    else if (c != '.') digits += c;
  }
  std::string out;
  if (exponent < 0) {
    // 1.5e-04 needs three zeros after the point: 0.00015.
    out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
    // 1.5e+03 has two digits for four places, so two zeros are added: 1500.
    out = digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    // 9.9047e+01 splits after two digits: 99.047.
    out = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
          digits.substr(static_cast<std::size_t>(exponent) + 1);
  }
  if (negative) out.insert(out.begin(), '-');
  return out;
}

}  // namespace

// A NaN's sign is the processor's (x86's 0/0 is negative, ARM's is not):
// shown without one.
std::string shownNumber(double x) {
  if (std::isnan(x)) return "nan";
  char text[64];
  const float single = static_cast<float>(x);
  const bool isSingle = std::isfinite(x) && static_cast<double>(single) == x;
  const auto end = isSingle ? std::to_chars(text, text + sizeof text, single, std::chars_format::scientific).ptr
                            : std::to_chars(text, text + sizeof text, x, std::chars_format::scientific).ptr;
  return spelled(text, end);
}

std::string fixedDecimals(double x, int decimals) {
  if (std::isnan(x)) return "nan";
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, x);
  return text;
}

}  // namespace zevivad
