#pragma once
// Fixed-width fields of text lines, the way the deck and the console reply
// are read. A read is beginRecord, its fields in column order, endRecord.
//
// Numeric fields (Iw, Fw.d) collect at most w characters:
//   CR or LF   ends the field and every later field of the read (they read
//              as blank), so a short line reads as if padded with blanks;
//   ,          ends the field; the next field starts after it, so a comma
//              moves the columns of every later field of the line;
//   blank, tab dropped; so is a 0 while nothing is kept yet;
//   other      kept.
// Then the kept text is converted:
//   F10.4 "    1.5   " -> 1.5        F10.4 "15"     -> 0.0015 (implied decimals)
//   F10.4 "1 5"        -> 0.0015     F10.4 "1.5E2"  -> 150,  "1.5D2" -> 150
//   F10.4 "15E2"       -> 0.15       F10.4 "1.5-2"  -> 0.015
//   F6.3  "500"        -> 0.5        F5.0   "2."    -> 2
//   I2    " 5"         -> 5          I2     "  "    -> 0
//   "1.5X", "1.2.3", "1.5E" -> F6103;  "..5" -> F6102;  "1E400" -> F6104
//   I10 "2147483648"  -> F6100;      I2 "5X"        -> F6101
// Only the first 18 significant digits of a mantissa count; the rest only
// place the decimal point. Text fields (Aw) take w characters as they stand.
//
// The line is read as a stream through a fixed buffer: a line of any length
// costs no memory, and endRecord skips whatever is left of it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "files/platform.h"

namespace zevivad {

enum class FieldError {
  InvalidRealCharacter,     // F6103
  SecondDecimalPoint,       // F6102
  RealTooLarge,             // F6104
  InvalidIntegerCharacter,  // F6101
  IntegerOutOfRange,        // F6100
};

template <class T>
struct FieldValue {
  T value{};
  std::optional<FieldError> error;
};

// Whether a numeric field keeps a character it takes (not a comma or a line
// end): blanks and tabs are dropped, and so is a 0 while nothing is kept.
inline bool keptInNumericField(char c, bool nothingKept) {
  return !(c == ' ' || c == '\t' || (c == '0' && nothingKept));
}

// The kept text of a numeric field from the characters it took.
std::string keptNumericText(const std::string& taken);

// The conversions alone, on the kept text of a field.
FieldValue<std::int32_t> convertIntegerText(const std::string& text);
FieldValue<double> convertRealText(const std::string& text, int decimals);

// Where a field stood on its line and what it took, for a reader that
// shows a deck the way it is read.
struct FieldSpan {
  int first = 0;         // column where the field began, from 1
  int last = 0;          // column of the last character it took (a comma
                         // included); first - 1 when it took none
  std::string raw;       // the characters it took, blanks included, not the comma
  bool comma = false;    // a comma ended it
  bool lineEnd = false;  // the line ended inside it or before it
};

class RecordReader {
 public:
  explicit RecordReader(ByteSource& source);

  // The next line becomes the current line. False at the end of the input,
  // when no line is left (or on a read error, see readFailed).
  bool beginRecord();
  std::string readTextField(int width);
  FieldValue<std::int32_t> readIntegerField(int width);
  FieldValue<double> readRealField(int width, int decimals);
  void endRecord();
  // As endRecord, keeping the rest of the line (without its line end) in
  // *rest: at most 4096 characters of it.
  void endRecord(std::string* rest);

  bool readFailed() const { return readFailed_; }

  // With tracing on, lastField() describes the field read last.
  void traceFields(bool on) { tracing_ = on; }
  const FieldSpan& lastField() const { return span_; }

 private:
  int peek();  // the next byte, or -1 at the end of the input
  void advance() {
    ++begin_;
    ++column_;
  }
  void beginSpan();
  void takeIntoSpan(char c) {
    if (tracing_) span_.raw.push_back(c);
  }
  std::string collectNumericText(int width);

  ByteSource& source_;
  static constexpr std::size_t kBufferSize = 1 << 16;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  bool readFailed_ = false;
  bool lineEnded_ = false;  // a field met the line end: later fields are blank
  int column_ = 1;          // of the next character of the current line
  bool tracing_ = false;
  FieldSpan span_;
};

}  // namespace zevivad
