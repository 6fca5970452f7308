#include "companion/prepared_deck.h"

#include "companion/program_end.h"
#include "companion/results_table.h"
#include "deck/deck_loading.h"
#include "numeric/floating_point.h"
#include "report/report_writer.h"

namespace zevivad {

std::variant<LoadedDeck, DeckEnd> loadDeckToRun(FileSystem& files, const std::string& name) {
  using Kind = DeckEnd::Kind;
  DeckReadResult read = loadDeck(files, name);
  if (auto* failure = std::get_if<Failure>(&read)) return DeckEnd{Kind::Failure, *failure, nullptr};
  if (auto* error = std::get_if<DeckError>(&read))
    return DeckEnd{Kind::PointCount, std::nullopt, deckErrorMessage(*error)};
  LoadedDeck loaded{std::get<InputDeck>(std::move(read)), {}};
  loaded.range = speedRangeOf(loaded.deck);
  if (loaded.range.neverEnds()) return DeckEnd{Kind::NeverEndingRange, std::nullopt, kNeverEndingRangeMessage};
  return loaded;
}

DeckEnd failedFitEnd() { return DeckEnd{DeckEnd::Kind::FailedFit, std::nullopt, kFailedFitMessage}; }

std::variant<PreparedDeck, DeckEnd> prepareDeck(FileSystem& files, const std::string& name,
                                                CalculationObserver* observer) {
  auto loaded = loadDeckToRun(files, name);
  if (auto* end = std::get_if<DeckEnd>(&loaded)) return *end;
  PreparedDeck prepared;
  prepared.range = std::get<LoadedDeck>(loaded).range;
  prepared.calculation = std::make_unique<Calculation>(std::get<LoadedDeck>(loaded).deck);
  if (prepared.calculation->prepare(observer)) return failedFitEnd();
  return prepared;
}

namespace {

class DiscardingSink : public RecordSink {
 public:
  MaybeFailure record(std::string_view, bool) override { return std::nullopt; }
};

}  // namespace

void runAsTheProgram(const Calculation& calculation, const SpeedRange& range, SpeedVisitor* visitor) {
  SpeedVisitor nobody;
  SpeedVisitor& told = visitor != nullptr ? *visitor : nobody;
  bool readBackOverflow = false;
  std::int64_t number = 0;
  for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms)) {
    ++number;
    const SpeedEvaluation speed = calculation.evaluate(Vms, told.speedBegins(number, Vms));
    readBackOverflow = readBackOverflow || readsBackBeyondRange(speed.result);
    told.speedDone(number, speed);
  }
  told.reportBegins();
  DiscardingSink nowhere;
  (void)writePageOne(nowhere, calculation.deck(), calculation.hull(), calculation.fits());
  if (readBackOverflow) raiseMathFault(MathFault::Overflow, nullptr);
}

void endAsTheProgram(const DeckEnd& end) {
  if (end.failure) endWithFailure(*end.failure);
  endWithDeckMessage(end.message);
}

}  // namespace zevivad
