// The full comparison of the correctly rounded functions with multiple
// precision: COUNT random arguments of each function over the method's
// ranges and as many over the whole double range (default 10^7 each; the
// unit test samples 10^5). Prints one line a function and range and exits 1
// at the first mismatch, with its arguments.
//
//   zevivad_elementary_sweep [COUNT]
//   -> "exp      method  10000000 arguments, none differs"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "numeric/elementary_functions.h"
#include "tests/fixtures/mpfr_reference.h"
#include "tests/fixtures/elementary_arguments.h"

namespace {

using zevivad::fixtures::ArgumentRange;
using zevivad::fixtures::Arguments;
using zevivad::fixtures::Elementary;
namespace cr = zevivad::math::correctly_rounded;
namespace mpfr = zevivad::reference;

bool same(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  long count = 10000000;
  if (argc > 2 || (argc == 2 && (count = std::strtol(argv[1], nullptr, 10)) <= 0)) {
    std::fprintf(stderr, "usage: zevivad_elementary_sweep [COUNT]\n");
    return 2;
  }
  const char* names[] = {"exp", "log10", "pow", "cos"};
  const Elementary functions[] = {Elementary::Exp, Elementary::Log10, Elementary::Pow, Elementary::Cos};
  for (int f = 0; f < 4; ++f) {
    for (ArgumentRange range : {ArgumentRange::Method, ArgumentRange::Whole}) {
      zevivad::fixtures::ElementaryArguments arguments(functions[f], range, 1000 + f);
      for (long i = 0; i < count; ++i) {
        Arguments a = arguments.next();
        double got = 0.0;
        double want = 0.0;
        switch (functions[f]) {
          case Elementary::Exp:
            got = cr::exp(a.x), want = mpfr::exp(a.x);
            break;
          case Elementary::Log10:
            got = cr::log10(a.x), want = mpfr::log10(a.x);
            break;
          case Elementary::Pow:
            got = cr::pow(a.x, a.y), want = mpfr::pow(a.x, a.y);
            break;
          case Elementary::Cos:
            got = cr::cos(a.x), want = mpfr::cos(a.x);
            break;
        }
        if (!same(got, want)) {
          std::printf("%s(%a, %a) = %a, correctly rounded %a\n", names[f], a.x, a.y, got, want);
          return 1;
        }
      }
      std::printf("%-8s %-7s %ld arguments, none differs\n", names[f],
                  range == ArgumentRange::Method ? "method" : "whole", count);
      std::fflush(stdout);
    }
  }
  return 0;
}
