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

// The free number form of x read back; nothing beyond the range of a double.
std::optional<double> readBack(double x) {
  char text[24];
  const int n = formatFreeNumber(x, text);
  bool tooLarge = false;
  return parseDecimalNumber(text, text + n, &tooLarge);
}

}  // namespace

void appendResultsCsvValues(std::string& out, const SpeedResult& result) {
  bool first = true;
  for (double value : valuesInOrder(result)) {
    if (!first) out += ',';
    first = false;
    appendFreeNumber(out, value);
  }
}

double storedValue(double x) { return readBack(x).value_or(x); }

SpeedResult storedResult(const SpeedResult& result) {
  SpeedResult stored = result;
  for (double* field : fieldsInOrder(stored)) *field = storedValue(*field);
  return stored;
}

bool readsBackBeyondRange(const SpeedResult& result) {
  for (double value : valuesInOrder(result))
    if (std::fabs(value) > kSafeMagnitude && !readBack(value)) return true;
  return false;
}

}  // namespace zevivad
