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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  double x, y = 0.0;
  std::memcpy(&x, data + 1, sizeof x);
  if (size >= 17) std::memcpy(&y, data + 9, sizeof y);
  const int which = data[0] % 4;
  const char* names[] = {"exp", "log10", "pow", "cos"};
  std::feclearexcept(FE_ALL_EXCEPT);
  double got = 0.0;
  switch (which) {
    case 0:
      got = cr::exp(x);
      break;
    case 1:
      got = cr::log10(x);
      break;
    case 2:
      got = cr::pow(x, y);
      break;
    case 3:
      got = cr::cos(x);
      break;
  }
  const bool flagged = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
  double want = 0.0;
  switch (which) {
    case 0:
      want = mp::exp(x);
      break;
    case 1:
      want = mp::log10(x);
      break;
    case 2:
      want = mp::pow(x, y);
      break;
    case 3:
      want = mp::cos(x);
      break;
  }
  std::uint64_t a, b;
  std::memcpy(&a, &got, sizeof a);
  std::memcpy(&b, &want, sizeof b);
  if (!(std::isnan(got) && std::isnan(want)) && a != b) fail("differs", names[which], x, y, got, want);
  const bool finiteArguments = std::isfinite(x) && (which != 2 || std::isfinite(y));
  if (flagged && finiteArguments && std::isfinite(got)) fail("raised a flag", names[which], x, y, got, want);
  return 0;
}
