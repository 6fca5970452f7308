#include "companion/prepared_deck.h"

#include <cstdio>

#include "cli/program_end.h"
#include "companion/results_table.h"
#include "deck/deck_loading.h"
#include "numeric/floating_point.h"
#include "numeric/single_precision.h"
#include "report/report_writer.h"

namespace zevivad {

std::variant<LoadedDeck, DeckEnd> loadDeckToRun(FileSystem& files, const std::string& name) {
  using Kind = DeckEnd::Kind;
  DeckReadResult read = loadDeck(files, name);
  if (auto* failure = std::get_if<Failure>(&read)) return DeckEnd{Kind::Failure, *failure, nullptr};
  if (auto* error = std::get_if<DeckError>(&read))
    return DeckEnd{Kind::PointCount, std::nullopt, deckErrorMessage(*error)};
  return deckToRun(std::get<InputDeck>(std::move(read)));
}

std::variant<LoadedDeck, DeckEnd> deckToRun(InputDeck deck) {
  LoadedDeck loaded{std::move(deck), {}};
  // Taken from loaded.deck, since deck has been moved from. The check comes before any loop over
  // the range, which would otherwise not return for a range without an end.
  loaded.range = speedRangeOf(loaded.deck);
  if (loaded.range.neverEnds()) return DeckEnd{DeckEnd::Kind::NeverEndingRange, std::nullopt, kNeverEndingRangeMessage};
  return loaded;
}

DeckEnd failedFitEnd() { return DeckEnd{DeckEnd::Kind::FailedFit, std::nullopt, kFailedFitMessage}; }

std::variant<PreparedDeck, DeckEnd> prepareDeck(FileSystem& files, const std::string& name,
                                                CalculationObserver* observer) {
  auto loaded = loadDeckToRun(files, name);
  if (auto* end = std::get_if<DeckEnd>(&loaded)) return *end;
  return prepareLoadedDeck(std::get<LoadedDeck>(loaded), observer);
}

std::variant<PreparedDeck, DeckEnd> prepareLoadedDeck(const LoadedDeck& loaded, CalculationObserver* observer) {
  PreparedDeck prepared;
  prepared.range = loaded.range;
  prepared.calculation = std::make_unique<Calculation>(loaded.deck);
  if (prepared.calculation->prepare(observer)) return failedFitEnd();
  return prepared;
}

void runAsTheProgram(const Calculation& calculation, const SpeedRange& range, SpeedVisitor* visitor) {
  SpeedVisitor nobody;
  SpeedVisitor& told = visitor != nullptr ? *visitor : nobody;
  bool readBackOverflow = false;
  std::int64_t number = 0;
  for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms)) {
    ++number;
    const SpeedEvaluation speed = calculation.evaluate(Vms, told.speedBegins(number, Vms));
    readBackOverflow = readBackOverflow || readsBackBeyondRange(speed.result);
    checkFloatingPointFlags();  // where the program writes the speed's record
    told.speedDone(number, speed);
  }
  checkFloatingPointFlags();
  told.reportBegins();
  formPageOne(calculation.deck(), calculation.hull(), calculation.fits());
  if (readBackOverflow) raiseMathFault(MathFault::Overflow, nullptr);
}

void endAsTheProgram(const DeckEnd& end) {
  if (end.failure) endWithFailure(*end.failure);
  endWithDeckMessage(end.message);
}

double speedInRange(const SpeedRange& range, double knots) {
  double Vms = knots * knot;
  // A match replaces knots times knot by the range's own value, which may differ from it in the
  // last bits.
  for (double v = range.VmsFirst; range.admits(v); v = range.next(v))
    if (isSpeedInKnots(v, knots)) Vms = v;
  return Vms;
}

// With a range of 14, 16 and 18 kn, wanting 16 and 17 gives onRange false, true, false and between
// 17; wanting 20 gives the message.
std::variant<TracedSpeeds, std::string> tracedSpeeds(const SpeedRange& range, const std::vector<double>& wantedKnots) {
  TracedSpeeds traced;
  std::vector<bool> found(wantedKnots.size(), false);
  double first = 0, last = 0;
  for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms)) {
    if (traced.onRange.empty()) first = Vms / knot;
    last = Vms / knot;
    bool take = wantedKnots.empty();
    for (std::size_t i = 0; i < wantedKnots.size(); ++i) {
      if (isSpeedInKnots(Vms, wantedKnots[i])) {
        take = true;
        found[i] = true;
      }
    }
    traced.onRange.push_back(take);
  }
  for (std::size_t i = 0; i < wantedKnots.size(); ++i) {
    if (found[i]) continue;
    // The ends are excluded, as a wanted speed that matches one was found above. In an empty range
    // no wanted speed can lie between.
    if (traced.onRange.empty() || !(wantedKnots[i] > first && wantedKnots[i] < last)) {
      char message[160];
      std::snprintf(message, sizeof message, "%.10g kn lies outside the deck's range (%.10g to %.10g kn)",
                    wantedKnots[i], first, last);
      return std::string(message);
    }
    traced.between.push_back(wantedKnots[i]);
  }
  return traced;
}

}  // namespace zevivad
