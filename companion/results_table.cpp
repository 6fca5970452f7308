#include "companion/results_table.h"

#include <cmath>
#include <cstring>

#include "numeric/decimal_conversion.h"
#include "numeric/free_number.h"

namespace zevivad {

std::string titleText(const std::string& a30) {
  const std::size_t end = a30.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : a30.substr(0, end + 1);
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

double readBack(const char* text, int n, double x, bool* overflow) {
  if (std::optional<double> fast = parseFreeNumber(text, text + n)) return *fast;
  bool tooLarge = false;
  std::optional<double> value = parseDecimalNumber(text, text + n, &tooLarge);
  if (tooLarge) *overflow = true;
  return value.value_or(x);
}

}  // namespace

void appendResultsCsvValues(std::string& out, const SpeedResult& result, bool* overflow) {
  char text[24];
  bool first = true;
  for (double value : valuesInOrder(result)) {
    if (!first) out += ',';
    first = false;
    const int n = formatFreeNumber(value, text);
    out.append(text, static_cast<std::size_t>(n));
    if (std::fabs(value) > kSafeMagnitude) (void)readBack(text, n, value, overflow);
  }
}

double storedValue(double x, bool* overflow) {
  char text[24];
  const int n = formatFreeNumber(x, text);
  return readBack(text, n, x, overflow);
}

SpeedResult storedResult(const SpeedResult& result, bool* overflow) {
  SpeedResult stored = result;
  for (double* field : fieldsInOrder(stored)) *field = storedValue(*field, overflow);
  return stored;
}

}  // namespace zevivad
