#pragma once
// The best variant of a study by one result at one speed: the least value
// (--best PDk@24) or the greatest (--best max:etaD@24). Only a variant
// whose status is ok and whose deck the check finds no warning in is
// ranked; the others are passed over and counted. The same rules rank the
// rows of tables already written (the shards of a study put together), of
// the table zevivad-serve streams and of the Python module's table.
//
//   parseBest("PDk@24")       -> PDk (field 27), 24 kn, least
//   parseBest("max:etaD@24")  -> etaD, 24 kn, greatest
//   parseBest("Power@24")     -> nothing

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deck/input_deck.h"

namespace zevivad {

// The result and the speed in knots that --best ranks the variants by.
struct BestAt {
  int field = -1;  // in the scratch-file order; -1 for none
  double knots = 0;
};

struct BestRequest {
  BestAt at;
  bool greatest = false;
  std::string text;  // as given
};

std::optional<BestRequest> parseBest(const std::string& text);
// Why text is no request: "--best takes QTY@V or max:QTY@V, ...".
std::string bestRequestMistake(const std::string& text);

// Why the request cannot rank a study of the deck (completed): its speed
// is not one of the deck's range of at most maxSpeeds speeds; nothing when
// it can.
//   "--best PDk@24.5: 24.5 kn is not a speed of the deck's range"
std::optional<std::string> bestSpeedMistake(const BestRequest& request, const InputDeck& completedBase,
                                            std::int64_t maxSpeeds);

class BestVariant {
 public:
  explicit BestVariant(BestRequest request) : request_(std::move(request)) {}
  const BestRequest& request() const { return request_; }

  // A variant with its status, the check's warnings, its value at the
  // speed (none when it has no such speed) and its parameters' values as
  // "B = 31, P = 5.1".
  void consider(std::int64_t variant, std::string_view status, std::string_view warnings, std::optional<double> value,
                const std::string& values);

  // One row of a table, a speed of a variant (from 0), the rows of a variant
  // coming together: its value counts where its speed is the request's
  // (sameKnots); a variant is considered once its rows are all given, at
  // the next variant's first row or at finishRows. Its status, warnings
  // and parameters' values are those of its first row.
  void considerRow(std::int64_t variant, std::string_view status, std::string_view warnings,
                   std::optional<double> knots, double value, const std::string& values);
  void finishRows();

  // The best variant (from 0) and its value, and the parameters' values as
  // "B = 31, P = 5.1"; nothing while none is ranked.
  std::optional<std::int64_t> variant() const {
    return variant_ < 0 ? std::nullopt : std::optional<std::int64_t>(variant_);
  }
  double value() const { return value_; }
  const std::string& values() const { return values_; }
  std::int64_t notOk() const { return notOk_; }
  std::int64_t warned() const { return warned_; }

  // Each variant considered, with its value at the speed, in the order
  // given: kept only after keepEach(), for a caller that shows them all.
  struct Considered {
    std::int64_t variant;
    std::optional<double> value;
  };
  void keepEach() { keepEach_ = true; }
  const std::vector<Considered>& each() const { return each_; }

  // The summary lines, each ending in a line end: the best variant (or
  // that there is none) and, when any was passed over, how many and why.
  std::string summary(const char* program) const;

 private:
  BestRequest request_;
  std::int64_t variant_ = -1;
  double value_ = 0;
  std::string values_;
  std::int64_t notOk_ = 0;
  std::int64_t warned_ = 0;
  bool keepEach_ = false;
  std::vector<Considered> each_;
  // The variant whose rows are being given.
  std::int64_t rowsOf_ = -1;
  std::string rowsStatus_, rowsWarnings_, rowsValues_;
  std::optional<double> rowsValue_;
};

// A table of the sweep's CSV read line by line into best: its header (a
// shard's rows without one take an earlier header), then its rows.
class BestOfCsv {
 public:
  explicit BestOfCsv(BestVariant& best) : best_(best) {}
  // One line without its line end, of the table named where; the message
  // why the table cannot be ranked.
  std::optional<std::string> line(std::string_view text, const std::string& where);
  // Every line given: the message of a table with no header.
  std::optional<std::string> finish();

 private:
  BestVariant& best_;
  std::vector<std::string> header_;
  std::size_t status_ = 0, speed_ = 0, value_ = 0;
  std::int64_t lastVariant_ = -1;
};

// The best of CSV tables the sweep has written (a shard's without its
// header takes the header of an earlier one): the summary, or the message
// of what keeps the tables from being read.
std::optional<std::string> bestOfTables(const std::vector<std::string>& paths, BestVariant& best);

}  // namespace zevivad
