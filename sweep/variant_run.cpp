#include "sweep/variant_run.h"

#include <stdio.h>
#include <unistd.h>

#include "calculation/calculation.h"
#include "companion/deck_check.h"
#include "companion/inspection.h"
#include "companion/prepared_deck.h"
#include "companion/results_table.h"
#include "deck/speed_range.h"
#include "files/memory_platform.h"
#include "files/posix_platform.h"
#include "numeric/floating_point.h"

namespace zevivad {
namespace {

VariantResult current;

// The first deck read through, and its inspection.
std::optional<Inspection> reference;
std::string referenceText;

// The rows kept in memory before they go to the spool file.
constexpr std::size_t kRowsInMemory = std::size_t{1} << 20;

void spill() {
  if (current.spool < 0) {
    current.spool = unnamedScratchFile();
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
  MemoryFileSystem files(deckName, deckText);
  ProbeRecorder recorder;
  // The deck is read once, for the run and for its check: the reading the
  // check inspects is the run's own. A variant differs from the first deck
  // of this worker that read through only in the fields it sets, which are
  // then the only ones read again.
  std::optional<Inspection> edited;
  if (reference) edited = inspectEditedDeck(*reference, referenceText, deckText, deckName);
  Inspection inspection = edited ? std::move(*edited) : inspectDeck(files, deckName);
  if (!reference && !inspection.failure) {
    reference = inspection;
    referenceText = deckText;
  }
  if (inspection.failure) {
    current.status = inspection.failure->code;  // "F6103", ..., "IJ"
    return current;
  }
  // Read through, the deck can still be refused for its range or its
  // diagram.
  auto loaded = deckToRun(*inspection.completed);
  if (std::holds_alternative<DeckEnd>(loaded)) {
    current.status = "range";
    return current;
  }
  auto prepared = prepareLoadedDeck(std::get<LoadedDeck>(loaded), &recorder);
  if (std::holds_alternative<DeckEnd>(prepared)) {
    current.status = "diagram";
    return current;
  }
  PreparedDeck& deck = std::get<PreparedDeck>(prepared);
  // The speeds are counted once the phase has gone through, so that a
  // variant that faults there has the status the program ends with.
  if (deck.range.speedCount(maxSpeeds) > maxSpeeds) {
    current.status = "too-many-speeds";
    return current;
  }
  struct Rows : SpeedVisitor {
    Rows(const BestAt& best, ProbeRecorder& recorder, bool binary) : best(best), recorder(recorder), binary(binary) {}
    void speedDone(std::int64_t, const SpeedEvaluation& speed) override {
      if (binary) {
        const auto values = valuesInOrder(storedResult(speed.result));
        current.rows.append(reinterpret_cast<const char*>(values.data()), sizeof values);
      } else {
        appendResultsCsvValues(current.rows, speed.result);
        current.rows += '\n';
      }
      ++current.speeds;
      if (current.rows.size() >= kRowsInMemory) spill();
      recorder.speedDone(speed.result);
      if (best.field >= 0 && isSpeedInKnots(speed.Vms, best.knots)) {
        const double value = valuesInOrder(storedResult(speed.result))[static_cast<std::size_t>(best.field)];
        if (!current.best || value < *current.best) current.best = value;
      }
    }
    const BestAt& best;
    ProbeRecorder& recorder;
    bool binary;
  } rows(best, recorder, binary);
  recorder.expect(deck.range.speedCount(maxSpeeds));
  runAsTheProgram(*deck.calculation, deck.range, &rows);
  current.status = "ok";
  // The check of the deck, on what this run found; its own arithmetic (the
  // form without the estimates) may divide by zero and must not fault.
  {
    const TrialComputation trial;
    (void)withoutFault([&] {
      current.warnings =
          warningCodes(checkInspectedDeck(std::move(inspection), deckName, &recorder.finished(), CheckScope::Warnings));
    });
  }
  return current;
}

}  // namespace zevivad
