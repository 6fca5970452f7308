#include "report/speed_result_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "numeric/decimal_conversion.h"
#include "numeric/decimal16.h"
#include "numeric/free_number.h"
#include "files/memory_platform.h"
#include "files/word_scan.h"
#include "tests/fixtures/random_doubles.h"

namespace zevivad {
namespace {

SpeedResult sample(double base) {
  SpeedResult r;
  int k = 0;
  for (double* field : fieldsInOrder(r)) {
    *field = base * (k % 2 == 0 ? 1.0 : -0.001) + k + 1;
    ++k;
  }
  r.CPT = 0.0;
  r.PE = 1e7;
  r.kn = -0.0;
  return r;
}

TEST(SpeedResultFile, NineLinesOfThreeValuesInSeventyFiveCharacters) {
  const std::string text = speedRecordText(sample(12.0));
  ASSERT_EQ(text.size(), 9u * 77u);
  for (int line = 0; line < 9; ++line) {
    const std::string l = text.substr(static_cast<std::size_t>(line) * 77, 77);
    EXPECT_EQ(l.substr(75), "\r\n");
    EXPECT_EQ(l.find('\r'), 75u);
  }
  // The first line: one blank, then a 24-character field and two of 25.
  EXPECT_EQ(text.substr(0, 25), "       13.000000000000000");
  EXPECT_EQ(text.substr(6 * 77 + 51, 24), "  1.000000000000000E+007");   // PE = 10^7
  EXPECT_EQ(text.substr(7 * 77 + 51, 24), "  0.000000000000000E+000");   // kn = -0
}

TEST(SpeedResultFile, RecordsReadBackAsTheNearestDoublesOfTheirText) {
  MemoryFileSystem files;
  auto opened = SpeedResultFile::open(files);
  ASSERT_TRUE(opened.ok());
  SpeedResultFile& file = *opened.value();
  ASSERT_FALSE(file.rewind());
  file.startSpeedRange();
  const SpeedResult written[] = {sample(1.0 / 3.0), sample(14.5), sample(-2e-9)};
  for (const auto& r : written) ASSERT_FALSE(file.append(r));
  EXPECT_EQ(file.speedCount(), 3);
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_FALSE(file.rewind());
    for (const auto& r : written) {
      auto back = file.readNext();
      ASSERT_TRUE(back.ok());
      auto expected = valuesInOrder(r);
      auto got = valuesInOrder(back.value());
      for (int k = 0; k < kSpeedResultFields; ++k) {
        std::string text;
        appendFreeNumber(text, expected[k]);
        double nearest = 0;
        std::from_chars(text.data(), text.data() + text.size(), nearest);
        EXPECT_EQ(got[k], nearest) << text;
      }
    }
  }
  EXPECT_FALSE(file.close());
}

// A field's value whatever free number it holds: by its columns, by its
// text far out in the range, nothing beyond the range of a double.
TEST(SpeedResultFile, AFieldReadsToItsNearestDoubleOrToNothing) {
  const struct {
    const char* field;
    std::optional<double> value;
  } cases[] = {
      {"      12.000000000000000", 12.0},
      {" -5.000000000000000E-002", -0.05},
      {"  1.000000000000000E-310", 1e-310},
      {"  1.797693134862316E+308", std::nullopt},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(std::strlen(c.field), 24u) << c.field;
    const std::optional<double> value = freeNumberFieldValue(c.field);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.field;
    if (value) {
      EXPECT_EQ(*value, *c.value) << c.field;
    }
  }
}

// A record's text and values formed in memory are those the file holds and
// reads back, bit for bit, far out in the range of a double too (values
// whose text reads back beyond it end the program and are not asked for).
TEST(SpeedResultFile, ARecordReadBackInMemoryIsTheFiles) {
  fixtures::RandomDoubles random(36);
  MemoryFileSystem files;
  auto opened = SpeedResultFile::open(files);
  ASSERT_TRUE(opened.ok());
  SpeedResultFile& file = *opened.value();
  file.startSpeedRange();
  std::vector<SpeedResult> written;
  std::string text;
  std::vector<SpeedResult> inMemory;
  for (int n = 0; n < 2000; ++n) {
    SpeedResult r = n == 0 ? sample(12.0) : SpeedResult{};
    if (n > 0)
      for (double* field : fieldsInOrder(r)) {
        const double x = random.next();
        *field = std::fabs(x) < 1e308 ? x : 1e-300;
      }
    ASSERT_FALSE(file.append(r));
    written.push_back(r);
    inMemory.push_back(appendSpeedRecordReadBack(text, r));
  }
  ASSERT_FALSE(file.rewind());
  for (std::size_t n = 0; n < written.size(); ++n) {
    auto back = file.readNext();
    ASSERT_TRUE(back.ok());
    const auto expected = valuesInOrder(back.value()), got = valuesInOrder(inMemory[n]);
    for (int k = 0; k < kSpeedResultFields; ++k) {
      std::uint64_t a, b;
      std::memcpy(&a, &expected[k], sizeof a);
      std::memcpy(&b, &got[k], sizeof b);
      ASSERT_EQ(a, b) << "record " << n << " value " << k;
    }
  }
  ASSERT_FALSE(file.close());
  EXPECT_EQ(text, files.files.at(kScratchFileName).content);
}

TEST(SpeedResultFile, RoundTripOfRandomDoublesKeepsSixteenDigits) {
  fixtures::RandomDoubles random(2026);
  for (int n = 0; n < 100000; ++n) {
    const double x = random.next();
    std::string text;
    appendFreeNumber(text, x);
    bool tooLarge = false;
    auto back = parseDecimalNumber(text.data(), text.data() + text.size(), &tooLarge);
    if (std::fabs(x) > 1.797693134862315e308) continue;  // rounds up past the largest double
    ASSERT_TRUE(back) << text;
    // Within one unit of the 16th significant digit of x.
    const Decimal16 d = toDecimal16(x);
    const double unit = std::pow(10.0, d.exponent - 16);
    ASSERT_LE(std::fabs(*back - x), unit) << text;
    double nearest = 0;
    std::from_chars(text.data(), text.data() + text.size(), nearest);
    ASSERT_EQ(*back, nearest) << text;
  }
}

TEST(SpeedResultFile, DamagedScratchFileIsAReadFailure) {
  MemoryFileSystem files("ZEVIVAD.TMP", " 1.0 2.0 3.0\r\n");
  auto opened = SpeedResultFile::open(files);
  ASSERT_TRUE(opened.ok());
  SpeedResultFile& file = *opened.value();
  ASSERT_FALSE(file.rewind());
  auto r = file.readNext();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(failureReport(r.failure()), "\r\nrun-time error F6501: READ(ZEVIVAD.TMP)\r\n- end of file\r\n");

  files.files["ZEVIVAD.TMP"].content = " 1.0 2.0 x3.0\r\n";
  ASSERT_FALSE(file.rewind());
  r = file.readNext();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.failure().code, FailureCode::F6103);
}

// The check that stands in for reading a number a pass does not print: it
// never passes a text that parseFreeNumber would not read, and it passes
// the free form of every double well inside the range.
TEST(SpeedResultFile, CheckingANumberAgreesWithReadingIt) {
  fixtures::RandomDoubles random(24);
  std::mt19937 pick(7);
  const char replacements[] = "0123456789.-+E e";
  for (int n = 0; n < 200000; ++n) {
    const double x = random.next();
    std::string text;
    appendFreeNumber(text, x);
    const Decimal16 d = toDecimal16(x);
    if (d.exponent - 1 >= -299 && d.exponent - 1 <= 299) {
      ASSERT_TRUE(isFreeNumberWellInRange(text.data(), text.data() + text.size())) << text;
    }
    // One character changed, or one cut off.
    std::string damaged = text;
    if (n % 3 == 0) damaged.pop_back();
    else damaged[pick() % damaged.size()] = replacements[pick() % (sizeof replacements - 1)];
    for (const std::string& t : {text, damaged}) {
      if (isFreeNumberWellInRange(t.data(), t.data() + t.size())) {
        ASSERT_TRUE(parseFreeNumber(t.data(), t.data() + t.size())) << t;
      }
    }
  }
}

// A 24-character field read by its columns gives what reading its one word
// gives, or leaves it to the word: for the field of every double, and for
// fields with one character changed anywhere.
TEST(SpeedResultFile, ReadingAFieldByItsColumnsAgreesWithReadingItsWord) {
  fixtures::RandomDoubles random(1848);
  std::mt19937 pick(3);
  const char replacements[] = "0123456789.-+E e\t\xfa";
  for (int n = 0; n < 200000; ++n) {
    const double x = random.next();
    char field[24];
    formatFreeNumberField(x, field);
    std::string word;
    appendFreeNumber(word, x);
    ASSERT_EQ(std::string(field, 24), std::string(24 - word.size(), ' ') + word);
    std::string damaged(field, 24);
    if (n % 2 == 1) damaged[pick() % 24] = replacements[pick() % (sizeof replacements - 1)];
    const char* begin = damaged.data();
    while (begin != damaged.data() + 24 && *begin == ' ') ++begin;
    const char* end = damaged.data() + 24;
    const bool oneWord = std::find_if(begin, end, [](char c) { return isWordSeparator(c); }) == end;
    double value = 0;
    if (parseFreeNumberField(damaged.data(), &value)) {
      ASSERT_TRUE(oneWord) << damaged;
      ASSERT_TRUE(parseFreeNumber(begin, end)) << damaged;
      // The nearest double, as the library rounds the text.
      double nearest = 0;
      std::from_chars(begin, end, nearest);
      ASSERT_EQ(std::memcmp(&value, &nearest, sizeof value), 0) << damaged;
    }
    if (isFreeNumberFieldWellInRange(damaged.data())) {
      ASSERT_TRUE(oneWord && isFreeNumberWellInRange(begin, end)) << damaged;
    }
    // The field of a double well inside the range is always read by its
    // columns.
    const Decimal16 d = toDecimal16(x);
    if (n % 2 == 0 && d.exponent - 1 >= -299 && d.exponent - 1 <= 299) {
      ASSERT_TRUE(parseFreeNumberField(field, &value)) << damaged;
      ASSERT_TRUE(isFreeNumberFieldWellInRange(field)) << damaged;
    }
  }
}

// A pass that prints only some fields still reads every number of the
// record: a damaged number elsewhere fails it, and a record of numbers in
// any form gives the fields asked for.
TEST(SpeedResultFile, ReadingSomeFieldsFailsAsReadingAll) {
  const std::uint32_t V = 1, CT = 1u << 9;
  MemoryFileSystem files;
  auto opened = SpeedResultFile::open(files);
  ASSERT_TRUE(opened.ok());
  SpeedResultFile& file = *opened.value();
  const std::string record = speedRecordText(sample(14.5));
  const struct {
    std::string content;
    std::optional<FailureCode> code;
  } cases[] = {
      {record, std::nullopt},
      {record.substr(0, record.size() - 30), FailureCode::F6501},                   // ends inside PDk
      {std::string(record).replace(record.find("E+007") - 17, 1, "x"), FailureCode::F6103},  // PE damaged
      {" 14.5 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    files.files["ZEVIVAD.TMP"].content = c.content;
    ASSERT_FALSE(file.rewind());
    auto some = file.readNext(V | CT);
    ASSERT_FALSE(file.rewind());
    auto all = file.readNext();
    ASSERT_EQ(some.ok(), all.ok());
    if (c.code) {
      EXPECT_EQ(some.failure().code, *c.code);
      EXPECT_EQ(all.failure().code, *c.code);
      continue;
    }
    EXPECT_EQ(some.value().V, all.value().V);
    EXPECT_EQ(some.value().CT, all.value().CT);
    EXPECT_EQ(some.value().CF, 0.0);  // not asked for
  }
  // A number beyond the range of a double, in a field not asked for, is the
  // overflow of reading it.
  files.files["ZEVIVAD.TMP"].content = std::string(record).replace(record.find("E+007") - 17, 22, "1.797693134862316E+308");
  ASSERT_FALSE(file.rewind());
  EXPECT_DEATH((void)file.readNext(V | CT), "math fault: overflow");
}

}  // namespace
}  // namespace zevivad
