#include "files/line_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace zevivad {
namespace {

struct Records : RecordSink {
  MaybeFailure record(std::string_view text, bool openEnd) override {
    lines.emplace_back(text);
    open.push_back(openEnd);
    return std::nullopt;
  }
  std::vector<std::string> lines;
  std::vector<bool> open;
};

std::vector<std::string> run(const char* notation, std::initializer_list<FormatValue> values) {
  Records sink;
  EXPECT_FALSE(writeFormatted(sink, LineFormat(notation), values));
  return sink.lines;
}

using Lines = std::vector<std::string>;

TEST(LineFormat, ItemsAndRecordEnds) {
  EXPECT_EQ(run("'A',/", {}), (Lines{"A", ""}));
  EXPECT_EQ(run("'A',/,5X", {}), (Lines{"A", ""}));  // the skip writes nothing
  EXPECT_EQ(run("/,/,/,'B'", {}), (Lines{"", "", "", "B"}));
  EXPECT_EQ(run("5X,F5.2,' kn'", {12.0}), (Lines{"     12.00 kn"}));
  EXPECT_EQ(run("'A',3X", {}), (Lines{"A"}));
  EXPECT_EQ(run("3X,'A'", {}), (Lines{"   A"}));
  EXPECT_EQ(run("'it''s'", {}), (Lines{"it's"}));
  EXPECT_EQ(run("2(I2,'|'),/,A3", {1, 2, std::string_view("xyz")}), (Lines{" 1| 2|", "xyz"}));
  EXPECT_EQ(run("3F5.1", {1.0, 2.0, 3.0}), (Lines{"  1.0  2.0  3.0"}));
  EXPECT_EQ(run("2(/)", {}), (Lines{"", "", ""}));
}

TEST(LineFormat, StopsAtTheFirstFieldWithoutAValue) {
  EXPECT_EQ(run("I2,'|',I2,'end'", {3}), (Lines{" 3|"}));
  EXPECT_EQ(run("I2,/,I2,/,'never'", {3}), (Lines{" 3", ""}));
  EXPECT_EQ(run("'only text',F5.1", {}), (Lines{"only text"}));
}

TEST(LineFormat, OpenEndIsPassedToTheSink) {
  Records sink;
  ASSERT_FALSE(writeFormatted(sink, LineFormat("' Datoteka: ',\\"), {}));
  EXPECT_EQ(sink.lines, (Lines{" Datoteka: "}));
  EXPECT_EQ(sink.open, (std::vector<bool>{true}));
}

TEST(LineFormat, SinkFailureEndsTheWrite) {
  struct Failing : RecordSink {
    MaybeFailure record(std::string_view, bool) override {
      ++calls;
      return Failure::file(FailureCode::F6503, Statement::Write, "X");
    }
    int calls = 0;
  } sink;
  MaybeFailure s = writeFormatted(sink, LineFormat("'A',/,'B',/,'C'"), {});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->code, FailureCode::F6503);
  EXPECT_EQ(sink.calls, 1);
}

// A table's rows written with the kept texts of the last row are the
// records the general writing gives, row for row: fields that repeat and
// fields that change, asterisks, groups and a closing skip, a field too
// wide to be kept, and formats the row writing hands back (a literal, too
// few values).
TEST(LineFormat, RowsOfRealFieldsAreTheGeneralRecords) {
  EXPECT_EQ(LineFormat("5X,F5.2,2(1X,F7.3),2X").realRecordLength(), 26u);
  EXPECT_TRUE(LineFormat("5X,F5.2,'kn'").realFields().empty());
  const char* formats[] = {"5X,F5.2,4F7.3,F8.3,3F7.3,F8.3", "5X,F5.2,4F7.3,F8.4,1X,4F7.3", "2(3X,F6.1),F40.3,2X",
                           "5X,F5.2,' kn',F7.3"};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (const char* notation : formats) {
    const LineFormat format(notation);
    EditedFields memo;
    for (int row = 0; row < 2000; ++row) {
      std::vector<double> values(12);
      for (std::size_t k = 0; k < values.size(); ++k) {
        // Every third place keeps its value for ten rows; one in 200 is too
        // large for its field.
        const double x = k % 3 == 0 ? (row / 10) * 0.25 : unit(random) * std::pow(10.0, 4 * unit(random));
        values[k] = row % 200 == 7 ? 1e9 : x;
      }
      const std::size_t count = format.realFields().empty() ? 2 : format.realFields().size() - (row % 500 == 3);
      values.resize(count);
      Records rows, general;
      ASSERT_FALSE(writeFormatted(rows, format, std::span<const double>(values), memo));
      const std::vector<FormatValue> asValues(values.begin(), values.end());
      ASSERT_FALSE(writeFormatted(general, format, asValues));
      ASSERT_EQ(rows.lines, general.lines) << notation << " row " << row;
    }
  }
}

}  // namespace
}  // namespace zevivad
