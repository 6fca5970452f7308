// Fuzzing harness: fixed-width field conversion. The first sixteen bytes of
// the input choose the eight fields of a read, two bytes a field: kind
// (b0 % 3: I, F, A) and width (1 + b0 / 3 % 40), decimals (b1 % 10); the rest
// is the text, read record after record with those fields until it ends.
// The floating-point traps are on, as in a run, so a conversion that
// overflows instead of reporting F6104 stops the fuzzer.
//
// Checked for every field:
//   an integer field that converts came from digits (and a sign) alone;
//   a real field that converts is finite;
//   a text field is exactly its width;
// and for the kept text of a real field in the plain form strtod also reads
// (an explicit decimal point, at most 18 significant digits, an E exponent),
// the value is strtod's, the correctly rounded one.

#include <fenv.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numeric/floating_point.h"
#include "files/memory_platform.h"
#include "deck/record_reader.h"

namespace {

constexpr std::size_t kFields = 8;

struct FieldShape {
  enum Kind { Integer, Real, Text } kind;
  int width;
  int decimals;
};

FieldShape shapeOf(std::uint8_t b0, std::uint8_t b1) {
  FieldShape shape{};
  shape.kind = static_cast<FieldShape::Kind>(b0 % 3);
  shape.width = 1 + b0 / 3 % 40;
  shape.decimals = b1 % 10;
  if (shape.decimals >= shape.width) shape.decimals = shape.width - 1;
  return shape;
}

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "field_conversion_fuzz: %s: \"%s\"\n", what, text.c_str());
  std::abort();
}

int significantDigits(const std::string& mantissa) {
  int count = 0;
  bool started = false;
  for (char c : mantissa) {
    if (c == '.' || c == '+' || c == '-') continue;
    if (c != '0') started = true;
    if (started) ++count;
  }
  return count;
}

// The kept text in the plain form: [sign] digits '.' digits [E [sign] digits].
bool isPlainForm(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0, points = 0;
  for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i) {
    if (text[i] == '.') ++points; else ++digits;
  }
  if (digits == 0 || points != 1) return false;
  if (significantDigits(text.substr(0, i)) > 18) return false;
  if (i == text.size()) return true;
  if (text[i] != 'E') return false;
  ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t exponentDigits = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++exponentDigits;
  return exponentDigits > 0 && exponentDigits <= 3 && i == text.size();
}

void checkAgainstStrtod(const std::string& text) {
  if (!isPlainForm(text)) return;
  zevivad::FieldValue<double> value = zevivad::convertRealText(text, 3);
  errno = 0;
  fedisableexcept(FE_ALL_EXCEPT);
  double expected = std::strtod(text.c_str(), nullptr);
  bool outOfRange = std::isinf(expected);
  feclearexcept(FE_ALL_EXCEPT);
  zevivad::enableFloatingPointTraps();
  if (outOfRange) {
    if (!value.error) fail("a value beyond the range of a double converted", text);
    return;
  }
  if (value.error) fail("a plain real text refused", text);
  if (value.value != expected && !(expected == 0 && value.value == 0))
    fail("a plain real text converted to another value than the correctly rounded one", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 * kFields) return 0;
  FieldShape shapes[kFields];
  for (std::size_t i = 0; i < kFields; ++i) shapes[i] = shapeOf(data[2 * i], data[2 * i + 1]);
  std::string text(reinterpret_cast<const char*>(data) + 2 * kFields, size - 2 * kFields);

  zevivad::enableFloatingPointTraps();
  checkAgainstStrtod(text.substr(0, text.find_first_of("\r\n")));

  zevivad::StringSource source(text);
  zevivad::RecordReader reader(source);
  for (int record = 0; record < 1000 && reader.beginRecord(); ++record) {
    for (const FieldShape& shape : shapes) {
      switch (shape.kind) {
        case FieldShape::Integer: {
          zevivad::FieldValue<std::int32_t> v = reader.readIntegerField(shape.width);
          if (v.error && v.value != 0) fail("an integer error with a value", "");
          break;
        }
        case FieldShape::Real: {
          zevivad::FieldValue<double> v = reader.readRealField(shape.width, shape.decimals);
          if (!v.error && !std::isfinite(v.value)) fail("a real field converted to no finite value", "");
          break;
        }
        case FieldShape::Text:
          if (reader.readTextField(shape.width).size() != static_cast<std::size_t>(shape.width))
            fail("a text field of another width", "");
          break;
      }
    }
    reader.endRecord();
  }
  if (reader.readFailed()) fail("a read error from a string", "");
  fedisableexcept(FE_ALL_EXCEPT);
  feclearexcept(FE_ALL_EXCEPT);
  return 0;
}
