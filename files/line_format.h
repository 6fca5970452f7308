#pragma once
// Output formats: every line the system writes, to the report or to the
// console, is one run of a LineFormat against the values of one write.
//
// Notation, items separated by commas:
//   'text'    a literal ('' stands for one quote)
//   nX        n pending blanks; written only when more characters follow in
//             the same record, so a skip at the end of a record writes nothing
//   /         ends the record (written even when empty) and begins the next
//   n( ... )  the enclosed items n times
//   rIw       r integer fields of width w
//   rFw.d     r real fields of width w with d decimals (see field_editing.h)
//   rAw       r text fields of width w
//   \         open end: the console line stays open for the reply
//
// A run stops at the first field for which no value is left, or at the end
// of the format; the current record is then ended, even when empty:
//   "'A',/"      with no values  -> records "A", ""
//   "'A',/,5X"   with no values  -> records "A", ""
//   "/,/,/,'B'"  with no values  -> records "", "", "", "B"
//   "5X,F5.2,'kn'" with {12.0}    -> record "     12.00kn"
//   "I2,'|',I2"  with {3}        -> record " 3|"   (the literal still runs)

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "files/failure.h"

namespace zevivad {

struct FormatItem {
  enum class Kind { Literal, Skip, RecordEnd, Group, Integer, Real, Text, OpenEnd };
  Kind kind = Kind::Literal;
  std::string text;  // Literal
  int count = 1;     // Skip blanks, Group repetitions
  int width = 0;
  int decimals = 0;
  std::vector<FormatItem> items;  // Group
};

class LineFormat {
 public:
  // Parses the notation above; a malformed format is a programming error
  // and aborts.
  explicit LineFormat(std::string_view notation);
  const std::vector<FormatItem>& items() const { return items_; }

  // A format of blanks and real fields only, in groups or not, as a table's
  // row: its fields in order, each with the blanks written before it, and
  // the length of the record they make. Empty for any other format.
  //   "5X,F5.2,2(1X,F7.3),2X" -> {5, 5, 2}, {1, 7, 3}, {1, 7, 3}; 26
  struct RealField {
    int blanks = 0;
    int width = 0;
    int decimals = 0;
  };
  const std::vector<RealField>& realFields() const { return realFields_; }
  std::size_t realRecordLength() const { return realRecordLength_; }

 private:
  std::vector<FormatItem> items_;
  std::vector<RealField> realFields_;
  std::size_t realRecordLength_ = 0;
};

using FormatValue = std::variant<std::int32_t, double, std::string_view>;

// Where the records of a write go.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // One complete record; openEnd when the format ended with '\'.
  virtual MaybeFailure record(std::string_view text, bool openEnd) = 0;
};

MaybeFailure writeFormatted(RecordSink& sink, const LineFormat& format, std::span<const FormatValue> values);

// For many writes of one format of real fields, as a table's rows: the
// text each field was last edited to, by the value's place in the write,
// and the record's buffer. A value with the bits of the last one at its
// place takes the same text again, which editing it would give. Fields
// wider than kWidest are edited every time.
class EditedFields {
 public:
  static constexpr int kWidest = 32;
  struct Field {
    std::uint64_t bits = 0;
    int width = 0;
    int decimals = 0;
    bool set = false;
    std::array<char, kWidest> text{};
  };
  std::vector<Field> fields;
  std::string record;  // the record, and room to copy whole words past it
};

// The record of real values that writeFormatted writes, each field edited
// in its place of the record.
MaybeFailure writeFormatted(RecordSink& sink, const LineFormat& format, std::span<const double> values,
                            EditedFields& memo);

inline MaybeFailure writeFormatted(RecordSink& sink, const LineFormat& format, std::initializer_list<double> values,
                                   EditedFields& memo) {
  return writeFormatted(sink, format, std::span<const double>(values.begin(), values.size()), memo);
}

inline MaybeFailure writeFormatted(RecordSink& sink, const LineFormat& format,
                                   std::initializer_list<FormatValue> values) {
  return writeFormatted(sink, format, std::span<const FormatValue>(values.begin(), values.size()));
}

}  // namespace zevivad
