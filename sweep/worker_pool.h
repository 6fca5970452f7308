#pragma once
// Variants computed by a pool of forked workers, each computing many
// variants in its own process. A worker that a fault ends has reported its
// variant first and is replaced; one that dies without a word (killed,
// crashed, out of memory) leaves its variant one row with the status
// "crash", and its replacement computes the rest. Results come back in any
// order and are handed on in variant order; a variant's rows come in
// pieces of about a megabyte, and a worker whose results must wait is left
// waiting for room while too much waits, so memory grows neither with the
// number of variants nor with the speeds of one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/failure.h"
#include "sweep/study.h"
#include "sweep/variant_run.h"

namespace zevivad {

// The most workers a sweep starts, whatever --jobs or the processors say.
inline constexpr int kMaxWorkers = 256;

struct PoolSettings {
  int jobs = 1;  // 1 to kMaxWorkers
  std::int64_t first = 0;  // the variants first ... end - 1 (from 0)
  std::int64_t end = 0;
  std::int64_t maxSpeeds = kDefaultMaxSpeeds;
  std::string decksDirectory;  // empty: no variant decks written
  std::int64_t speedsPerVariant = 1;  // about, to size the blocks handed out
  BestAt best;                        // the value each variant reports for --best
  bool binary = false;                // rows as 27 doubles each, not as CSV lines
};

// A variant's result as it is handed on, in pieces: views into the pool's
// buffers, valid during the call. lines are some of the variant's lines of
// the table, each "variant,values...,status,warnings," and the 27 results
// of a speed (or 27 empty columns for a variant without a speed); the last
// piece of a variant is final, with its status and the rest.
struct VariantView {
  std::string_view status;
  std::string_view warnings;
  std::string_view lines;
  std::int64_t speeds = 0;
  std::optional<double> best;  // for the --best of the settings, a variant that went through
  bool final = false;
  int signal = 0;  // of a crash: the signal that ended the worker, 0 for none known
};

// Called in variant order with each piece of each variant's result; false
// to stop the pool at once (the output has gone).
using ResultSink = std::function<bool(std::int64_t variant, const VariantView& result)>;
// Called now and then with the count of variants done.
using ProgressSink = std::function<void(std::int64_t done)>;

// Nothing, or the failure that ended the pool: a worker's failed write of a
// variant deck (F6503 WRITE(path)).
MaybeFailure runPool(const Study& study, const PoolSettings& settings, const ResultSink& sink,
                     const ProgressSink& progress);

}  // namespace zevivad
