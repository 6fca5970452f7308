#include "deck/record_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "files/memory_platform.h"

namespace zevivad {
namespace {

struct RealCase {
  std::string field;
  int width;
  int decimals;
  double value;
};

double readReal(const std::string& line, int width, int decimals) {
  StringSource source(line + "\n");
  RecordReader reader(source);
  EXPECT_TRUE(reader.beginRecord());
  auto field = reader.readRealField(width, decimals);
  EXPECT_FALSE(field.error) << "'" << line << "'";
  return field.value;
}

TEST(RealField, ConvertsAsTheDeckRulesSay) {
  const RealCase cases[] = {
      {"   1.5    ", 10, 4, 1.5},
      {"15", 10, 4, 0.0015},          // four implied decimals
      {"1 5", 10, 4, 0.0015},         // the blank is dropped, not read as 0
      {"1.5E2", 10, 4, 150},
      {"1.5D2", 10, 4, 150},
      {"1.5e2", 10, 4, 150},
      {"1.5d+2", 10, 4, 150},
      {"15E2", 10, 4, 0.15},          // no point: the implied decimals still apply
      {"1.5-2", 10, 4, 0.015},        // bare sign exponent
      {"1.5+2", 10, 4, 150},
      {"-.5", 10, 4, -0.5},
      {"+2.", 10, 4, 2},
      {"", 10, 4, 0},
      {"          ", 10, 4, 0},
      {"500", 6, 3, 0.5},
      {"0.5", 6, 3, 0.5},
      {"1.000", 6, 3, 1},
      {"450", 8, 3, 0.45},
      {"2", 5, 0, 2},
      {"2.", 5, 0, 2},
      {"125", 10, 2, 1.25},
      {"125.", 10, 2, 125},
      {"1", 10, 4, 0.0001},
      {"007", 10, 0, 7},              // leading zeros are dropped
      {"-", 10, 4, 0},                // a sign alone
      {".", 10, 4, 0},                // no digit
      {"E5", 10, 4, 0},               // no mantissa digit, whatever the exponent
      {"1\t5", 10, 4, 0.0015},        // tabs are dropped like blanks
      {"1e-400", 10, 4, 0},           // too small: zero, no failure
      {"1.e-310", 10, 4, 1e-310},     // a denormal number
      {"1.5   99", 6, 4, 1.5},        // only w characters
      // 18 significant digits count; later ones only place the point.
      {"1234567890123456789", 20, 0, 1234567890123456780.0},
      {".1234567890123456789", 20, 0, 0.123456789012345678},
      {"0.000000000000000000001234", 30, 0, 1.234e-21},
  };
  for (const auto& c : cases) EXPECT_EQ(readReal(c.field, c.width, c.decimals), c.value) << "'" << c.field << "'";
}

TEST(RealField, FailuresHaveTheirKinds) {
  struct Case {
    std::string field;
    FieldError error;
  };
  const Case cases[] = {
      {"1.5X", FieldError::InvalidRealCharacter},
      {"1.2.3", FieldError::InvalidRealCharacter},  // the second point comes after a digit
      {"1.5E", FieldError::InvalidRealCharacter},   // exponent letter without digits
      {"1.5E+", FieldError::InvalidRealCharacter},
      {"1.5-", FieldError::InvalidRealCharacter},   // exponent sign without digits
      {"1.5E2X", FieldError::InvalidRealCharacter}, // anything after the exponent
      {"1.5E2.", FieldError::InvalidRealCharacter},
      {"X", FieldError::InvalidRealCharacter},
      {"..5", FieldError::SecondDecimalPoint},      // before any digit
      {"-..", FieldError::SecondDecimalPoint},
      {"1E400", FieldError::RealTooLarge},
      {"9E999999", FieldError::RealTooLarge},
  };
  for (const auto& c : cases) {
    StringSource source(c.field + "\n");
    RecordReader reader(source);
    ASSERT_TRUE(reader.beginRecord());
    auto field = reader.readRealField(10, 4);
    ASSERT_TRUE(field.error) << c.field;
    EXPECT_EQ(*field.error, c.error) << c.field;
  }
}

TEST(IntegerField, ConvertsAndFails) {
  struct Case {
    std::string field;
    int width;
    std::int32_t value;
    std::optional<FieldError> error;
  };
  const Case cases[] = {
      {"12", 2, 12, std::nullopt},
      {" 5", 2, 5, std::nullopt},
      {"5 ", 2, 5, std::nullopt},
      {"  ", 2, 0, std::nullopt},
      {"-5", 2, -5, std::nullopt},
      {"+", 2, 0, std::nullopt},
      {"2147483647", 10, 2147483647, std::nullopt},
      {"-2147483647", 11, -2147483647, std::nullopt},
      {"2147483648", 10, 0, FieldError::IntegerOutOfRange},
      {"-2147483648", 11, 0, FieldError::IntegerOutOfRange},  // above 2^31 - 1 before the sign
      {"5X", 2, 0, FieldError::InvalidIntegerCharacter},
      {"1.", 2, 0, FieldError::InvalidIntegerCharacter},
      {"5-", 2, 0, FieldError::InvalidIntegerCharacter},
      {"16#F", 4, 0, FieldError::InvalidIntegerCharacter},  // no radix form
  };
  for (const auto& c : cases) {
    StringSource source(c.field + "\n");
    RecordReader reader(source);
    ASSERT_TRUE(reader.beginRecord());
    auto field = reader.readIntegerField(c.width);
    EXPECT_EQ(field.error, c.error) << c.field;
    if (!c.error) {
      EXPECT_EQ(field.value, c.value) << c.field;
    }
  }
}

TEST(Record, CommaEndsAFieldAndShiftsTheLaterColumns) {
  StringSource source("1.025,1.19,,0.15\r\nnext");
  RecordReader reader(source);
  ASSERT_TRUE(reader.beginRecord());
  double values[7];
  for (double& v : values) {
    auto field = reader.readRealField(10, 4);
    ASSERT_FALSE(field.error);
    v = field.value;
  }
  EXPECT_EQ(values[0], 1.025);
  EXPECT_EQ(values[1], 1.19);
  EXPECT_EQ(values[2], 0.0);  // between the two commas
  EXPECT_EQ(values[3], 0.15);
  EXPECT_EQ(values[4], 0.0);  // the line has ended
  EXPECT_EQ(values[5], 0.0);
  EXPECT_EQ(values[6], 0.0);
  reader.endRecord();
  ASSERT_TRUE(reader.beginRecord());
  EXPECT_EQ(reader.readTextField(6), "next  ");
}

TEST(Record, ShortLineReadsAsBlanksFromItsEnd) {
  // The third F10.4 field takes columns 21 to 25 only.
  StringSource source("       1.0       2.0  3.5\n    99.0  \n");
  RecordReader reader(source);
  ASSERT_TRUE(reader.beginRecord());
  EXPECT_EQ(reader.readRealField(10, 4).value, 1.0);
  EXPECT_EQ(reader.readRealField(10, 4).value, 2.0);
  EXPECT_EQ(reader.readRealField(10, 4).value, 3.5);
  EXPECT_EQ(reader.readRealField(10, 4).value, 0.0);
  EXPECT_EQ(reader.readTextField(4), "    ");  // later text fields are blank too
  reader.endRecord();
  ASSERT_TRUE(reader.beginRecord());
  EXPECT_EQ(reader.readRealField(10, 4).value, 99.0);
}

TEST(Record, CarriageReturnEndsTheFieldsOfTheRead) {
  StringSource source("  12\r  34\n");
  RecordReader reader(source);
  ASSERT_TRUE(reader.beginRecord());
  EXPECT_EQ(reader.readIntegerField(4).value, 12);
  EXPECT_EQ(reader.readIntegerField(4).value, 0);
  reader.endRecord();
  EXPECT_FALSE(reader.beginRecord());
}

TEST(Record, TextFieldKeepsWhatItFinds) {
  StringSource source("Ship\tA, 12 ch\n");
  RecordReader reader(source);
  ASSERT_TRUE(reader.beginRecord());
  EXPECT_EQ(reader.readTextField(30), "Ship\tA, 12 ch" + std::string(17, ' '));
}

TEST(Record, LastLineWithoutLineFeedIsALine) {
  StringSource source("A\nB");
  RecordReader reader(source);
  ASSERT_TRUE(reader.beginRecord());
  reader.endRecord();
  ASSERT_TRUE(reader.beginRecord());
  EXPECT_EQ(reader.readTextField(2), "B ");
  reader.endRecord();
  EXPECT_FALSE(reader.beginRecord());
}

// One enormous line without a line feed for a long way, then a short line,
// generated on the fly: reading it must not hold the line.
class EndlessLine : public ByteSource {
 public:
  explicit EndlessLine(long long length) : left_(length) {}
  long read(char* buffer, std::size_t n) override {
    if (left_ > 0) {
      std::size_t count = static_cast<std::size_t>(std::min<long long>(left_, static_cast<long long>(n)));
      std::fill(buffer, buffer + count, '7');
      left_ -= static_cast<long long>(count);
      return static_cast<long>(count);
    }
    std::size_t count = std::min(n, tail_.size() - tailRead_);
    tail_.copy(buffer, count, tailRead_);
    tailRead_ += count;
    return static_cast<long>(count);
  }

 private:
  long long left_;
  std::string tail_ = "\n  42\n";
  std::size_t tailRead_ = 0;
};

TEST(Record, EndRecordSkipsAnArbitrarilyLongLine) {
  EndlessLine source(300LL * 1000 * 1000);  // 300 MB on one line
  RecordReader reader(source);
  ASSERT_TRUE(reader.beginRecord());
  EXPECT_EQ(reader.readIntegerField(4).value, 7777);
  reader.endRecord();
  ASSERT_TRUE(reader.beginRecord());
  EXPECT_EQ(reader.readIntegerField(4).value, 42);
}

}  // namespace
}  // namespace zevivad
