#include "files/line_format.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zevivad
