#pragma once
// One variant of a study computed in this process, exactly as zevivad runs
// its deck: the result columns of each speed (the scratch file's values in
// the free number form), the status the run ends with and, for a run that
// went through, the codes of the deck check's warnings.
//
//   ok               the run went through
//   M6201, F6104...  the failure code that ended it (its speeds so far kept)
//   diagram          the open-water diagram cannot be fitted
//   range            the speed range never ends
//   too-many-speeds  the range holds more speeds than the study allows
//
// A fault of the arithmetic does not return: the fault handler of the
// worker reports the variant with the rows it has and ends the worker
// (variantInProgress gives it what to report).

#include <cstdint>
#include <optional>
#include <string>

#include "sweep/best_variant.h"

namespace zevivad {

struct VariantResult {
  std::string status;
  // The codes of the check's warnings on the variant's deck (";" between),
  // for a variant whose run went through; empty otherwise.
  std::string warnings;
  // One line per speed, the 27 values, LF-ended: the first `spooled` bytes
  // in the file spool (unlinked, so that memory does not grow with the
  // speeds of a variant), the rest here.
  std::string rows;
  int spool = -1;
  std::int64_t spooled = 0;
  std::int64_t speeds = 0;
  // Of a study's --best: the least value of the result at the speed, as
  // the table holds it, where a speed of the variant is that one.
  std::optional<double> best;
};

// The result stays valid until the next variant is run.
// binary: each row the 27 results as doubles (as the CSV's texts read back),
// not a CSV line.
VariantResult& runVariant(const std::string& deckText, const std::string& deckName, std::int64_t maxSpeeds,
                          const BestAt& best = {}, bool binary = false);

// The rows of the variant being computed, for the fault handler.
const VariantResult& variantInProgress();

}  // namespace zevivad
