// The cost of editing one value: the 16-digit decimal form, a report field,
// the scratch file's free number form and reading that form back.

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "numeric/decimal_conversion.h"
#include "numeric/decimal16.h"
#include "numeric/field_editing.h"
#include "numeric/free_number.h"

namespace {

// Values of the magnitudes a report holds: coefficients, speeds, powers.
std::vector<double> reportValues() {
  // The same seed on each call gives every benchmark here the same 4096 values, so their times
  // compare like with like.
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::vector<double> values;
  const int exponents[] = {-7, -4, -3, -1, 0, 1, 2, 3, 4};
  // The exponent cycles with i: i = 10 takes exponents[1] = -4, so a mantissa of 2.5 becomes
  // 0.00025. The values are all positive; no zero or minus sign is edited.
  for (int i = 0; i < 4096; ++i) values.push_back(mantissa(random) * std::pow(10.0, exponents[i % 9]));
  return values;
}

void BM_toDecimal16(benchmark::State& state) {
  const auto values = reportValues();
  std::size_t i = 0;
  for (auto _ : state) {
    // 4096 is a power of two, so the mask wraps the index without a division: i = 4097 reads
    // values[1]. A different count in reportValues needs the masks in the loops changed with it.
    benchmark::DoNotOptimize(zevivad::toDecimal16(values[i++ & 4095]));
  }
}
BENCHMARK(BM_toDecimal16);

void BM_editFixed(benchmark::State& state) {
  const auto values = reportValues();
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    // Without this each pass would append to the text of the last; the string keeps its storage,
    // so later passes time the editing and not allocation.
    out.clear();
    zevivad::appendFixed(out, values[i++ & 4095], 9, 1);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_editFixed);

void BM_freeNumber(benchmark::State& state) {
  const auto values = reportValues();
  char text[24];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zevivad::formatFreeNumber(values[i++ & 4095], text));
  }
}
BENCHMARK(BM_freeNumber);

void BM_readFreeNumber(benchmark::State& state) {
  std::vector<std::string> texts;
  for (double v : reportValues()) {
    std::string t;
    zevivad::appendFreeNumber(t, v);
    texts.push_back(t);
  }
  std::size_t i = 0;
  bool tooLarge = false;
  for (auto _ : state) {
    const std::string& t = texts[i++ & 4095];
    benchmark::DoNotOptimize(zevivad::parseDecimalNumber(t.data(), t.data() + t.size(), &tooLarge));
  }
}
BENCHMARK(BM_readFreeNumber);

// The scratch file's own 24-character fields, formed and read back by
// their columns.
void BM_freeNumberField(benchmark::State& state) {
  const auto values = reportValues();
  char field[24];
  std::size_t i = 0;
  for (auto _ : state) {
    zevivad::formatFreeNumberField(values[i++ & 4095], field);
    // The result lies in the array, so the array itself is handed over to keep its writes from
    // being dropped.
    benchmark::DoNotOptimize(field);
  }
}
BENCHMARK(BM_freeNumberField);

void BM_readFreeNumberField(benchmark::State& state) {
  std::vector<std::array<char, 24>> fields;
  // emplace_back returns the new element, which is filled in place before the next call can move
  // the storage.
  for (double v : reportValues()) zevivad::formatFreeNumberField(v, fields.emplace_back().data());
  std::size_t i = 0;
  double value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zevivad::parseFreeNumberField(fields[i++ & 4095].data(), &value));
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_readFreeNumberField);

// Works on the same fields as BM_readFreeNumberField, so the two times set checking a field
// against reading it.
void BM_checkFreeNumberField(benchmark::State& state) {
  std::vector<std::array<char, 24>> fields;
  for (double v : reportValues()) zevivad::formatFreeNumberField(v, fields.emplace_back().data());
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(zevivad::isFreeNumberFieldWellInRange(fields[i++ & 4095].data()));
}
BENCHMARK(BM_checkFreeNumberField);

}  // namespace
