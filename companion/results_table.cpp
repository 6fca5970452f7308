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
// Its 24-character field read as the scratch file's reader reads it, and
// far out in the range as any text is read.
std::optional<double> readBack(double x) {
  char field[24];
  formatFreeNumberField(x, field);
  double value;
  if (parseFreeNumberField(field, &value)) return value;
  const char* first = field;
  while (*first == ' ') ++first;
  bool tooLarge = false;
  return parseDecimalNumber(first, field + sizeof field, &tooLarge);
}

// The values read back last, by the bits of the value, a few for each
// column, as the texts below.
struct StoredValues {
  static constexpr int kPerColumn = 16;
  struct Entry {
    std::uint64_t bits = 0, stored = 0;
    bool held = false;
  };
  std::array<Entry, kSpeedResultFields * kPerColumn> entries{};
};
thread_local std::unique_ptr<StoredValues> storedValues;  // made by a thread's first record

}  // namespace

namespace {

// The free number texts of the values written last, by their bits, a few
// for each column: a study's variants repeat most of their values (the
// speeds, and all that does not follow from the fields varied).
struct WrittenTexts {
  static constexpr int kPerColumn = 16;
  struct Entry {
    std::uint64_t bits = 0;
    bool held = false;
    std::uint8_t length = 0;
    char text[24];
  };
  std::array<Entry, kSpeedResultFields * kPerColumn> entries{};
};
thread_local std::unique_ptr<WrittenTexts> writtenTexts;  // made by a thread's first row

}  // namespace

void appendResultsCsvValues(std::string& out, const SpeedResult& result) {
  const bool kept = keepingResults();
  if (kept && !writtenTexts) writtenTexts = std::make_unique<WrittenTexts>();
  char line[kSpeedResultFields * 25];
  std::size_t n = 0;
  std::size_t column = 0;
  for (double value : valuesInOrder(result)) {
    if (n > 0) line[n++] = ',';
    if (!kept) {
      n += static_cast<std::size_t>(formatFreeNumber(value, line + n));
      continue;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WrittenTexts::Entry& e =
        writtenTexts->entries[column++ * WrittenTexts::kPerColumn + ((bits * 0x9E3779B97F4A7C15ULL) >> 60)];
    if (!e.held || e.bits != bits) {
      e.length = static_cast<std::uint8_t>(formatFreeNumber(value, e.text));
      e.bits = bits;
      e.held = true;
    }
    std::memcpy(line + n, e.text, e.length);
    n += e.length;
  }
  out.append(line, n);
}

double storedValue(double x) { return readBack(x).value_or(x); }

SpeedResult storedResult(const SpeedResult& result) {
  SpeedResult stored = result;
  if (!keepingResults()) {
    for (double* field : fieldsInOrder(stored)) *field = storedValue(*field);
    return stored;
  }
  if (!storedValues) storedValues = std::make_unique<StoredValues>();
  std::size_t column = 0;
  for (double* field : fieldsInOrder(stored)) {
    std::uint64_t bits;
    std::memcpy(&bits, field, sizeof bits);
    StoredValues::Entry& e =
        storedValues->entries[column++ * StoredValues::kPerColumn + ((bits * 0x9E3779B97F4A7C15ULL) >> 60)];
    if (!e.held || e.bits != bits) {
      const double value = storedValue(*field);
      e.bits = bits;
      std::memcpy(&e.stored, &value, sizeof value);
      e.held = true;
    }
    std::memcpy(field, &e.stored, sizeof e.stored);
  }
  return stored;
}

bool readsBackBeyondRange(const SpeedResult& result) {
  for (double value : valuesInOrder(result))
    if (std::fabs(value) > kSafeMagnitude && !readBack(value)) return true;
  return false;
}

}  // namespace zevivad
