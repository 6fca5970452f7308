#include "sweep/variant_run.h"

#include <stdio.h>
#include <unistd.h>

#include "calculation/calculation.h"
#include "check/deck_check.h"
#include "sweep/lean_run.h"
#include "companion/prepared_deck.h"
#include "companion/results_table.h"
#include "deck/speed_range.h"
#include "files/memory_platform.h"
#include "files/system_platform.h"
#include "numeric/floating_point.h"

namespace zevivad {
namespace {

VariantResult current;

// A variant differs from the deck its worker last read whole only in the
// fields the study sets, which are then the only ones read again.
LeanRunner runner;

// The rows kept in memory before they go to the spool file.
constexpr std::size_t kRowsInMemory = std::size_t{1} << 20;

void spill() {
  if (current.spool < 0) {
    current.spool = unnamedScratchFile();
    // The next speed past the limit tries again to get a file.
    if (current.spool < 0) return;  // the rows stay in memory
  }
  if (writeAllBytes(current.spool, current.rows.data(), current.rows.size())) {
    current.spooled += static_cast<std::int64_t>(current.rows.size());
    current.rows.clear();
  }
}

}  // namespace

const VariantResult& variantInProgress() { return current; }

VariantResult& runVariant(const std::string& deckText, const std::string& deckName, std::int64_t maxSpeeds,
                          const BestAt& best, bool binary) {
  // The reference returned is to this same object, so what the previous variant left is wiped, and
  // its spool closed, before the first speed.
  current.status.clear();
  current.rows.clear();
  current.speeds = 0;
  current.best.reset();
  current.warnings.clear();
  if (current.spool >= 0) {
    ::close(current.spool);
    current.spool = -1;
  }
  current.spooled = 0;
  struct Rows : SpeedVisitor {
    Rows(const BestAt& best, bool binary) : best(best), binary(binary) {}
    void speedDone(std::int64_t, const SpeedEvaluation& speed) override {
      if (binary) {
        const auto values = valuesInOrder(storedResult(speed.result));
        // sizeof covers the row only because the values lie inside the object; a vector here would
        // give the size of its handle.
        current.rows.append(reinterpret_cast<const char*>(values.data()), sizeof values);
      } else {
        appendResultsCsvValues(current.rows, speed.result);
        current.rows += '\n';
      }
      ++current.speeds;
      if (current.rows.size() >= kRowsInMemory) spill();
      // A negative best.field asks for no best. Otherwise the least value over the matching speeds
      // is kept.
      if (best.field >= 0 && isSpeedInKnots(speed.Vms, best.knots)) {
        const double value = storedValue(valuesInOrder(speed.result)[static_cast<std::size_t>(best.field)]);
        if (!current.best || value < *current.best) current.best = value;
      }
    }
    const BestAt& best;
    bool binary;
  } rows(best, binary);
  const LeanRun run = runner.run(deckText, deckName, maxSpeeds, rows);
  // Rows and speeds collected before a failure are left in place.
  switch (run.end) {
    case LeanRun::End::Through:
      current.status = "ok";
      current.warnings = warningCodes(run.check);
      break;
    case LeanRun::End::Unreadable:
      current.status = run.code;
      break;  // "F6103", ..., "IJ"
    case LeanRun::End::Range:
      current.status = "range";
      break;
    case LeanRun::End::Diagram:
      current.status = "diagram";
      break;
    case LeanRun::End::TooManySpeeds:
      current.status = "too-many-speeds";
      break;
  }
  return current;
}

}  // namespace zevivad
