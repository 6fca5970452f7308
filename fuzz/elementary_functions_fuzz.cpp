// Fuzzing harness: the correctly rounded functions. The first byte chooses
// the function (exp, log10, pow, cos), the next eight are x, the next eight
// pow's y; any bit patterns, infinities and NaNs among them.
//
// Checked: each result has the bits of the multiple-precision value (NaNs
// alike whatever their payload), and no evaluation raises the invalid,
// division-by-zero or overflow flag for an argument whose result is finite
// (an infinite or NaN argument may raise invalid, as IEEE's functions do).

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "numeric/elementary_functions.h"
#include "numeric/multiprecision.h"

namespace {

namespace cr = zevivad::math::correctly_rounded;
namespace mp = zevivad::math::multiprecision;

[[noreturn]] void fail(const char* what, const char* function, double x, double y, double got, double want) {
  std::fprintf(stderr, "elementary_functions_fuzz: %s: %s(%a, %a) = %a, correctly rounded %a\n", what, function, x, y,
               got, want);
  std::abort();
}

double evaluate(int which, double x, double y, bool reference) {
  switch (which) {
    case 0:
      return reference ? mp::exp(x) : cr::exp(x);
    case 1:
      return reference ? mp::log10(x) : cr::log10(x);
    case 2:
      return reference ? mp::pow(x, y) : cr::pow(x, y);
    default:
      return reference ? mp::cos(x) : cr::cos(x);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  double x, y = 0.0;
  std::memcpy(&x, data + 1, sizeof x);
  if (size >= 17) std::memcpy(&y, data + 9, sizeof y);
  const int which = data[0] % 4;
  const char* names[] = {"exp", "log10", "pow", "cos"};
  std::feclearexcept(FE_ALL_EXCEPT);
  const double got = evaluate(which, x, y, false);
  const bool flagged = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
  const double want = evaluate(which, x, y, true);
  std::uint64_t a, b;
  std::memcpy(&a, &got, sizeof a);
  std::memcpy(&b, &want, sizeof b);
  if (!(std::isnan(got) && std::isnan(want)) && a != b) fail("differs", names[which], x, y, got, want);
  const bool finiteArguments = std::isfinite(x) && (which != 2 || std::isfinite(y));
  if (flagged && finiteArguments && std::isfinite(got)) fail("raised a flag", names[which], x, y, got, want);
  return 0;
}
