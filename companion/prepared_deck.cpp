#include "companion/prepared_deck.h"

#include "companion/program_end.h"
#include "companion/results_table.h"
#include "deck/deck_loading.h"
#include "numeric/floating_point.h"
#include "report/report_writer.h"

namespace zevivad {

std::variant<PreparedDeck, DeckEnd> prepareDeck(FileSystem& files, const std::string& name) {
  DeckReadResult read = loadDeck(files, name);
  if (auto* failure = std::get_if<Failure>(&read)) return DeckEnd{*failure, nullptr};
  if (auto* error = std::get_if<DeckError>(&read)) return DeckEnd{std::nullopt, deckErrorMessage(*error)};
  PreparedDeck prepared;
  prepared.range = speedRangeOf(std::get<InputDeck>(read));
  if (prepared.range.neverEnds()) return DeckEnd{std::nullopt, kNeverEndingRangeMessage};
  prepared.calculation = std::make_unique<Calculation>(std::get<InputDeck>(read));
  if (prepared.calculation->prepare()) return DeckEnd{std::nullopt, kFailedFitMessage};
  return prepared;
}

namespace {

class DiscardingSink : public RecordSink {
 public:
  Status record(std::string_view, bool) override { return std::nullopt; }
};

}  // namespace

void formReportAsTheProgram(const Calculation& calculation, bool readBackOverflow) {
  DiscardingSink nowhere;
  (void)writePageOne(nowhere, calculation.deck(), calculation.hull(), calculation.fits());
  if (readBackOverflow) raiseMathFault(MathFault::Overflow, nullptr);
}

void runAsTheProgram(Calculation& calculation, const SpeedRange& range) {
  bool readBackOverflow = false;
  for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms))
    (void)storedResult(calculation.evaluate(Vms).result, &readBackOverflow);
  formReportAsTheProgram(calculation, readBackOverflow);
}

void endAsTheProgram(const DeckEnd& end) {
  if (end.failure) endWithFailure(*end.failure);
  endWithDeckMessage(end.message);
}

}  // namespace zevivad
