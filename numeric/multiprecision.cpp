#include "numeric/multiprecision.h"

#include <mpfr.h>

#include <cfenv>

namespace zevivad::math::multiprecision {

namespace {

// While alive: traps masked and the caller's flags set aside, the exponent
// range of binary64 (a significand in [1/2, 1), so 2^-1074 = 2^-1073 / 2).
class Binary64 {
 public:
  Binary64() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    feholdexcept(&environment_);
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
  }
  ~Binary64() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
    fesetenv(&environment_);
  }
  Binary64(const Binary64&) = delete;
  Binary64& operator=(const Binary64&) = delete;

 private:
  fenv_t environment_;
  mpfr_exp_t emin_;
  mpfr_exp_t emax_;
};

class Number {
 public:
  explicit Number(double x) {
    mpfr_init2(value_, 53);
    mpfr_set_d(value_, x, MPFR_RNDN);
  }
  ~Number() { mpfr_clear(value_); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

// MPFR rounds to 53 bits within binary64's exponent range; subnormalize
// then rounds a result below 2^-1022 once more, to the bits a subnormal
// keeps, knowing the direction of the first rounding, so that the two give
// what IEEE's single rounding gives.
template <class F>
double rounded(F compute) {
  Number result(0.0);
  int ternary = compute(result.get());
  ternary = mpfr_subnormalize(result.get(), ternary, MPFR_RNDN);
  return mpfr_get_d(result.get(), MPFR_RNDN);
}

}  // namespace

double exp(double x) {
  Binary64 range;
  Number a(x);
  return rounded([&](mpfr_ptr r) { return mpfr_exp(r, a.get(), MPFR_RNDN); });
}

double log10(double x) {
  Binary64 range;
  Number a(x);
  return rounded([&](mpfr_ptr r) { return mpfr_log10(r, a.get(), MPFR_RNDN); });
}

double pow(double x, double y) {
  Binary64 range;
  Number a(x);
  Number b(y);
  return rounded([&](mpfr_ptr r) { return mpfr_pow(r, a.get(), b.get(), MPFR_RNDN); });
}

double cos(double x) {
  Binary64 range;
  Number a(x);
  return rounded([&](mpfr_ptr r) { return mpfr_cos(r, a.get(), MPFR_RNDN); });
}

}  // namespace zevivad::math::multiprecision
