#pragma once
// Variants computed by a pool of forked workers, each computing many
// variants in its own process. A worker that a fault ends has reported its
// variant first and is replaced; one that dies without a word leaves its
// variant the status "crash". Results come back in any order and are handed
// on in variant order, through a window of bounded size, so memory does not
// grow with the number of variants.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sweep/study.h"
#include "sweep/variant_run.h"

namespace zevivad {

struct PoolSettings {
  int jobs = 1;
  std::int64_t first = 0;  // the variants first ... end - 1 (from 0)
  std::int64_t end = 0;
  std::int64_t maxSpeeds = 10000;
  std::string decksDirectory;  // empty: no variant decks written
  std::int64_t speedsPerVariant = 1;  // about, to size the blocks handed out
  BestAt best;                        // the value each variant reports for --best
};

// A variant's result as it is handed on: views into the pool's buffers,
// valid during the call. lines are the variant's lines of the table, each
// "variant,values...,status,warnings," and the 27 results of a speed (or 27
// empty columns for a variant without a speed).
struct VariantView {
  std::string_view status;
  std::string_view warnings;
  std::string_view lines;
  std::int64_t speeds = 0;
  std::optional<double> best;  // for the --best of the settings, a variant that went through
};

// Called in variant order with each variant's result.
using ResultSink = std::function<void(std::int64_t variant, const VariantView& result)>;
// Called now and then with the count of variants done.
using ProgressSink = std::function<void(std::int64_t done)>;

void runPool(const Study& study, const PoolSettings& settings, const ResultSink& sink, const ProgressSink& progress);

}  // namespace zevivad
