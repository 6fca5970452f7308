// Fuzzing harness: the correctly rounded functions. The first byte chooses
// the function (exp, log10, pow, cos), the next eight are x, the next eight
// pow's y; any bit patterns, infinities and NaNs among them.
//
// Checked: each result has the bits of the multiple-precision value (NaNs
// alike whatever their payload), and so has the slow path's on its own
// where the first byte's third bit is set and the arguments are of those
// it is handed (finite, a positive x for log10, for pow a nonzero x, a
// negative one with a whole y, and |y| below 2^64); no evaluation raises the invalid,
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
#include "tests/fixtures/mpfr_reference.h"

namespace {

namespace cr = zevivad::math::correctly_rounded;
namespace mpfr = zevivad::reference;
namespace slow = zevivad::math::multiprecision;

[[noreturn]] void fail(const char* what, const char* function, double x, double y, double got, double want) {
  std::fprintf(stderr, "elementary_functions_fuzz: %s: %s(%a, %a) = %a, correctly rounded %a\n", what, function, x, y,
               got, want);
  std::abort();
}

double evaluate(int which, double x, double y, bool reference) {
  switch (which) {
    case 0:
      return reference ? mpfr::exp(x) : cr::exp(x);
    case 1:
      return reference ? mpfr::log10(x) : cr::log10(x);
    case 2:
      return reference ? mpfr::pow(x, y) : cr::pow(x, y);
    default:
      return reference ? mpfr::cos(x) : cr::cos(x);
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
  if ((data[0] & 4) != 0 && std::isfinite(x) && std::isfinite(y)) {
    double own = want;
    bool taken = true;
    switch (which) {
      case 0: own = slow::exp(x); break;
      case 1: taken = x > 0.0; if (taken) own = slow::log10(x); break;
      case 2:
        taken = x != 0.0 && std::fabs(y) < 0x1p64 && (x > 0.0 || std::floor(y) == y);
        if (taken) own = slow::pow(x, y);
        break;
      default: own = slow::cos(x); break;
    }
    std::memcpy(&a, &own, sizeof a);
    if (taken && a != b) fail("the slow path differs", names[which], x, y, own, want);
  }
  const bool finiteArguments = std::isfinite(x) && (which != 2 || std::isfinite(y));
  if (flagged && finiteArguments && std::isfinite(got)) fail("raised a flag", names[which], x, y, got, want);
  return 0;
}
