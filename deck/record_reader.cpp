/*
 * Turns a byte stream into lines of fixed-width fields, and the text of numeric fields into
 * values. Bytes enter through peek, which refills the buffer when it is used up; the field readers
 * share begin_, column_ and lineEnded_. Numeric fields pass through collectNumericText to one of
 * the two conversions. Each line needs beginRecord before its fields and endRecord after them,
 * because a field stops at the line end without consuming it.
 */
#include "deck/record_reader.h"

#include <cstring>

#include "numeric/decimal_conversion.h"

namespace zevivad {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

FieldValue<std::int32_t> convertIntegerText(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // Testing after each digit keeps the 64-bit value far from overflow. The sign is applied
    // later, so both signs share the limit 2147483647.
    if (value > 2147483647) return {0, FieldError::IntegerOutOfRange};
  }
  if (i < text.size()) return {0, FieldError::InvalidIntegerCharacter};
  return {static_cast<std::int32_t>(negative ? -value : value), std::nullopt};
}

FieldValue<double> convertRealText(const std::string& text, int decimals) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Mantissa: digits with at most one decimal point anywhere among them.
  std::uint64_t significand = 0;
  int significantDigits = 0;
  std::int64_t exponent10 = 0;
  bool anyDigit = false;
  bool point = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (isDigit(c)) {
      anyDigit = true;
      // In ".0015" the two zeros and then the 1 and the 5 each lower exponent10, which gives
      // significand 15 and exponent10 -4.
      if (significand == 0 && c == '0') {
        if (point) --exponent10;  // a leading zero only places the point
      } else if (significantDigits < 18) {
        significand = significand * 10 + static_cast<unsigned>(c - '0');
        ++significantDigits;
        if (point) --exponent10;
      } else if (!point) {
        // A whole number of 20 significant digits keeps the first 18 and ends with exponent10 at
        // 2.
        ++exponent10;  // beyond 18 digits: counts as a zero
      }
    } else if (c == '.') {
      if (point) return {0.0, anyDigit ? FieldError::InvalidRealCharacter : FieldError::SecondDecimalPoint};
      point = true;
    } else {
      break;
    }
  }
  // Exponent: E or D (either case), optional sign, digits; or a sign and
  // digits right after the mantissa (1.5-3).
  std::int64_t exponent = 0;
  if (i < n) {
    char c = text[i];
    bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    if (!letter && c != '+' && c != '-') return {0.0, FieldError::InvalidRealCharacter};
    if (letter) ++i;
    bool negativeExponent = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    if (i == n || !isDigit(text[i])) return {0.0, FieldError::InvalidRealCharacter};
    for (; i < n && isDigit(text[i]); ++i) {
      // Growth stops once the exponent has seven digits, so it cannot overflow, while the loop
      // still consumes the remaining digits for the check after it.
      if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (i < n) return {0.0, FieldError::InvalidRealCharacter};
    if (negativeExponent) exponent = -exponent;
  }
  // Blank text, a lone sign or a lone point reads as 0. Returning here also keeps a large exponent
  // without mantissa digits from being reported as RealTooLarge.
  if (!anyDigit) return {0.0, std::nullopt};
  exponent10 += exponent;
  // Implied decimals apply only without a typed point: "15E2" with 4 decimals has exponent10 2 - 4
  // = -2, hence 0.15.
  if (!point) exponent10 -= decimals;
  std::optional<double> magnitude = decimalToDouble(significand, exponent10);
  if (!magnitude) return {0.0, FieldError::RealTooLarge};
  return {negative ? -*magnitude : *magnitude, std::nullopt};
}

RecordReader::RecordReader(ByteSource& source) : source_(source), buffer_(new char[kBufferSize]) {}

int RecordReader::peek() {
  if (begin_ == end_) {
    // Once the end or a failure has been met, the source is not read again.
    if (atEnd_) return -1;
    long got = source_.read(buffer_.get(), kBufferSize);
    begin_ = 0;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (got <= 0) {
      atEnd_ = true;
      if (got < 0) readFailed_ = true;
      return -1;
    }
  }
  // Without the cast, a byte 0xFF would equal the end marker -1 where char is signed.
  return static_cast<unsigned char>(buffer_[begin_]);
}

bool RecordReader::beginRecord() {
  lineEnded_ = false;
  column_ = 1;
  return peek() != -1;
}

void RecordReader::beginSpan() {
  if (!tracing_) return;
  span_ = FieldSpan{};
  span_.first = column_;
  span_.lineEnd = lineEnded_;
}

std::string RecordReader::readTextField(int width) {
  beginSpan();
  std::string text;
  text.reserve(static_cast<std::size_t>(width));
  while (!lineEnded_ && static_cast<int>(text.size()) < width) {
    int c = peek();
    if (c == -1 || c == '\r' || c == '\n') {
      lineEnded_ = true;
      span_.lineEnd = true;
      break;
    }
    text.push_back(static_cast<char>(c));
    takeIntoSpan(static_cast<char>(c));
    advance();
  }
  span_.last = column_ - 1;
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

std::string RecordReader::collectNumericText(int width) {
  beginSpan();
  std::string kept;
  for (int taken = 0; taken < width && !lineEnded_; ++taken) {
    int c = peek();
    if (c == -1 || c == '\r' || c == '\n') {
      lineEnded_ = true;
      span_.lineEnd = true;
      break;
    }
    advance();
    // The comma is already consumed, so the next field starts behind it and column_ counts it, but
    // it stays out of the span's raw text.
    if (c == ',') {
      span_.comma = true;
      break;
    }
    takeIntoSpan(static_cast<char>(c));
    // A field of zeros alone keeps nothing and converts to 0, whereas in "-05" the zero stays
    // because the sign came first.
    if (keptInNumericField(static_cast<char>(c), kept.empty())) kept.push_back(static_cast<char>(c));
  }
  span_.last = column_ - 1;
  return kept;
}

std::string keptNumericText(const std::string& taken) {
  std::string kept;
  for (char c : taken)
    if (keptInNumericField(c, kept.empty())) kept.push_back(c);
  return kept;
}

FieldValue<std::int32_t> RecordReader::readIntegerField(int width) {
  return convertIntegerText(collectNumericText(width));
}

FieldValue<double> RecordReader::readRealField(int width, int decimals) {
  return convertRealText(collectNumericText(width), decimals);
}

void RecordReader::endRecord(std::string* rest) {
  rest->clear();
  for (;;) {
    int c = peek();
    if (c == -1) return;
    advance();
    if (c == '\n') return;
    // Characters past the limit are still consumed, so the next record starts at the right place.
    if (c != '\r' && rest->size() < 4096) rest->push_back(static_cast<char>(c));
  }
}

// Searches whole buffered stretches for the line feed and refills while none is found. column_ is
// left stale, which is harmless because beginRecord resets it.
void RecordReader::endRecord() {
  for (;;) {
    if (peek() == -1) return;
    const char* begin = buffer_.get() + begin_;
    const void* lf = std::memchr(begin, '\n', end_ - begin_);
    if (lf != nullptr) {
      begin_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.get()) + 1;
      return;
    }
    begin_ = end_;
  }
}

}  // namespace zevivad
