#include "sweep/variant_run.h"

#include "calculation/calculation.h"
#include "companion/prepared_deck.h"
#include "companion/results_table.h"
#include "deck/deck_loading.h"
#include "files/memory_platform.h"

namespace zevivad {
namespace {

VariantResult current;

}  // namespace

const VariantResult& variantInProgress() { return current; }

VariantResult runVariant(const std::string& deckText, const std::string& deckName, std::int64_t maxSpeeds) {
  current.status.clear();
  current.rows.clear();
  current.speeds = 0;
  StringSource source(deckText);
  RecordReader cards(source);
  DeckReadResult read = readInputDeck(cards, deckName);
  if (auto* failure = std::get_if<Failure>(&read)) {
    current.status = failureCodeText(failure->code);
    return current;
  }
  if (std::holds_alternative<DeckError>(read)) {
    current.status = "IJ";
    return current;
  }
  InputDeck& deck = std::get<InputDeck>(read);
  deck.deckFileName = typedDeckName(deckName);
  completeInputDeck(deck);
  const SpeedRange range = speedRangeOf(deck);
  if (range.neverEnds()) {
    current.status = "range";
    return current;
  }
  Calculation calculation(deck);
  if (calculation.prepare()) {
    current.status = "diagram";
    return current;
  }
  // The speeds are counted once the phase has gone through, so that a
  // variant that faults there has the status the program ends with.
  std::int64_t count = 0;
  for (double Vms = range.VmsFirst; range.admits(Vms) && count <= maxSpeeds; Vms = range.next(Vms)) ++count;
  if (count > maxSpeeds) {
    current.status = "too-many-speeds";
    return current;
  }
  bool overflow = false;
  for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms)) {
    appendResultsCsvValues(current.rows, calculation.evaluate(Vms).result, &overflow);
    current.rows += '\n';
    ++current.speeds;
  }
  formReportAsTheProgram(calculation, overflow);
  current.status = "ok";
  return current;
}

}  // namespace zevivad
