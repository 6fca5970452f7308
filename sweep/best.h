#pragma once
// The best variant of a study by one result at one speed: the least value
// (--best PDk@24) or the greatest (--best max:etaD@24). Only a variant
// whose status is ok and whose deck the check finds no warning in is
// ranked; the others are passed over and counted. The same rules rank the
// rows of tables already written (the shards of a study put together).
//
//   parseBest("PDk@24")       -> PDk (field 27), 24 kn, least
//   parseBest("max:etaD@24")  -> etaD, 24 kn, greatest
//   parseBest("Power@24")     -> nothing

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/variant_run.h"

namespace zevivad {

struct BestRequest {
  BestAt at;
  bool greatest = false;
  std::string text;  // as given
};

std::optional<BestRequest> parseBest(const std::string& text);

class BestVariant {
 public:
  explicit BestVariant(BestRequest request) : request_(std::move(request)) {}
  const BestRequest& request() const { return request_; }

  // A variant with its status, the check's warnings, its value at the
  // speed (none when it has no such speed) and its parameters' values as
  // "B = 31, P = 5.1".
  void consider(std::int64_t variant, std::string_view status, std::string_view warnings, std::optional<double> value,
                const std::string& values);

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
};

// The best of CSV tables the sweep has written (a shard's without its
// header takes the header of an earlier one): the summary, or the message
// of what keeps the tables from being read.
std::optional<std::string> bestOfTables(const std::vector<std::string>& paths, BestVariant& best);

}  // namespace zevivad
