// The correctly rounded functions against the C library's, per call, on
// arguments of the method's ranges (the exponents of its resistance
// formulas, Reynolds numbers, an advance ratio's powers, lambda Fn^-2):
// BM_<function>/0 is the C library, /1 ours.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "numeric/elementary_functions.h"

namespace {

namespace cr = zevivad::math::correctly_rounded;

constexpr std::size_t kCount = 4096;

std::vector<double> uniform(double low, double high, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> u(low, high);
  std::vector<double> values(kCount);
  for (double& v : values) v = u(random);
  return values;
}

template <class Ours, class Library>
void run(benchmark::State& state, const std::vector<double>& xs, Ours ours, Library library) {
  std::size_t i = 0;
  double sum = 0.0;
  if (state.range(0) == 0) {
    for (auto _ : state) sum += library(xs[i++ & (kCount - 1)]);
  } else {
    for (auto _ : state) sum += ours(xs[i++ & (kCount - 1)]);
  }
  benchmark::DoNotOptimize(sum);
}

void BM_exp(benchmark::State& state) {
  static const auto xs = uniform(-20.0, 20.0, 1);
  run(
      state, xs, [](double x) { return cr::exp(x); }, [](double x) { return std::exp(x); });
}
BENCHMARK(BM_exp)->Arg(0)->Arg(1);

// Reynolds numbers, 10^5 to 10^10.
std::vector<double> reynoldsNumbers() {
  auto xs = uniform(5.0, 10.0, 2);
  for (double& x : xs) x = std::pow(10.0, x);
  return xs;
}

void BM_log10(benchmark::State& state) {
  static const auto xs = reynoldsNumbers();
  run(
      state, xs, [](double x) { return cr::log10(x); }, [](double x) { return std::log10(x); });
}
BENCHMARK(BM_log10)->Arg(0)->Arg(1);

// A power with a fractional exponent, the general case.
void BM_pow(benchmark::State& state) {
  static const auto xs = uniform(0.1, 300.0, 3);
  run(
      state, xs, [](double x) { return cr::pow(x, 0.36486); }, [](double x) { return std::pow(x, 0.36486); });
}
BENCHMARK(BM_pow)->Arg(0)->Arg(1);

// A polynomial's term: an advance ratio to a whole power.
void BM_powWhole(benchmark::State& state) {
  static const auto xs = uniform(0.05, 1.2, 4);
  run(
      state, xs, [](double x) { return cr::pow(x, 3.0); }, [](double x) { return std::pow(x, 3.0); });
}
BENCHMARK(BM_powWhole)->Arg(0)->Arg(1);

void BM_cos(benchmark::State& state) {
  static const auto xs = uniform(-400.0, 400.0, 5);
  run(
      state, xs, [](double x) { return cr::cos(x); }, [](double x) { return std::cos(x); });
}
BENCHMARK(BM_cos)->Arg(0)->Arg(1);

}  // namespace
