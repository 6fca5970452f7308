#include "companion/results_table.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "numeric/decimal_conversion.h"
#include "numeric/free_number.h"
#include "numeric/kept_results.h"

namespace zevivad {

std::string titleText(const std::string& a30) {
  const std::size_t end = a30.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : a30.substr(0, end + 1);
}

double resultsShownScale(int field) {
  const std::string symbol = kSpeedResultFieldInfo[field].symbol;
  if (symbol == "KQ") return 10.0;
  return symbol.size() > 1 && symbol[0] == 'C' ? 1000.0 : 1.0;  // CF, CPV, CA, CW, CPB, CPT, CAPP, CT
}

std::string resultsHeading(int field) {
  const std::string symbol = kSpeedResultFieldInfo[field].symbol;
  const double scale = resultsShownScale(field);
  if (scale == 1000.0) return symbol + "\u00b7" "10\u00b3";
  if (scale == 10.0) return "10" + symbol;
  if (symbol.compare(0, 3, "eta") == 0) return "\u03b7" + symbol.substr(3);
  return symbol;
}

std::string resultsColumnName(int field) {
  const SpeedResultField& f = kSpeedResultFieldInfo[field];
  std::string name = f.symbol;
  if (std::strcmp(f.unit, "-") != 0) name += std::string("_") + f.unit;
  return name;
}

std::string resultsCsvHeader() {
  std::string header;
  for (int k = 0; k < kSpeedResultFields; ++k) {
    if (k > 0) header += ',';
    header += resultsColumnName(k);
  }
  return header;
}

namespace {

// Below this every 16-digit rounding lies within the range of a double.
constexpr double kSafeMagnitude = 1.7976931348623e308;

// What was made last of the values of each column, by the bits of the
// value, a few a column: a study's variants repeat most of their values
// (the speeds, and all that does not follow from the fields varied), and
// what is made of a value is a function of its bits alone. Held by a
// thread that keeps results, made by its first record.
template <class Made>
class KeptByColumn {
 public:
  // What was made of the value at column, or made now by make(value, out).
  template <class Make>
  const Made& of(std::size_t column, double value, Make&& make) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Entry& e = entries_[column * kPerColumn + ((bits * 0x9E3779B97F4A7C15ULL) >> 60)];
    if (!e.held || e.bits != bits) {
      make(value, e.made);
      e.bits = bits;
      e.held = true;
    }
    return e.made;
  }

 private:
  static constexpr int kPerColumn = 16;
  struct Entry {
    std::uint64_t bits = 0;
    bool held = false;
    Made made{};
  };
  std::array<Entry, kSpeedResultFields * kPerColumn> entries_{};
};

struct FreeNumberText {
  std::uint8_t length = 0;
  char text[24];
};
thread_local std::unique_ptr<KeptByColumn<FreeNumberText>> writtenTexts;
thread_local std::unique_ptr<KeptByColumn<double>> storedValues;

}  // namespace

void appendResultsCsvValues(std::string& out, const SpeedResult& result) {
  const bool kept = keepingResults();
  if (kept && !writtenTexts) writtenTexts = std::make_unique<KeptByColumn<FreeNumberText>>();
  char line[kSpeedResultFields * 25];
  std::size_t n = 0;
  std::size_t column = 0;
  for (double value : valuesInOrder(result)) {
    if (n > 0) line[n++] = ',';
    if (!kept) {
      n += static_cast<std::size_t>(formatFreeNumber(value, line + n));
      continue;
    }
    const FreeNumberText& t = writtenTexts->of(column++, value, [](double x, FreeNumberText& made) {
      made.length = static_cast<std::uint8_t>(formatFreeNumber(x, made.text));
    });
    std::memcpy(line + n, t.text, t.length);
    n += t.length;
  }
  out.append(line, n);
}

double storedValue(double x) { return freeNumberReadBack(x).value_or(x); }

SpeedResult storedResult(const SpeedResult& result) {
  SpeedResult stored = result;
  const bool kept = keepingResults();
  if (kept && !storedValues) storedValues = std::make_unique<KeptByColumn<double>>();
  std::size_t column = 0;
  for (double* field : fieldsInOrder(stored)) {
    if (!kept) {
      *field = storedValue(*field);
      continue;
    }
    *field = storedValues->of(column++, *field, [](double x, double& made) { made = storedValue(x); });
  }
  return stored;
}

bool readsBackBeyondRange(const SpeedResult& result) {
  for (double value : valuesInOrder(result))
    if (std::fabs(value) > kSafeMagnitude && !freeNumberReadBack(value)) return true;
  return false;
}

}  // namespace zevivad
