#include "sweep/lean_run.h"

#include "calculation/calculation.h"
#include "check/probe.h"
#include "files/memory_platform.h"
#include "numeric/floating_point.h"

namespace zevivad {

LeanRun LeanRunner::run(const std::string& text, const std::string& name, std::int64_t maxSpeeds,
                        SpeedVisitor& visitor) {
  LeanRun run;
  std::optional<Inspection> edited;
  if (reference_) edited = inspectEditedDeck(*reference_, referenceText_, text, name);
  Inspection inspection;
  if (edited) {
    inspection = std::move(*edited);
  } else {
    MemoryFileSystem files(name, text);
    inspection = inspectDeck(files, name);
    if (!inspection.failure) {
      reference_ = inspection;
      referenceText_ = text;
    }
  }
  if (inspection.failure) {
    run.end = LeanRun::End::Unreadable;
    run.code = inspection.failure->code;
    return run;
  }
  // Read through, the deck can still be refused for its range or its
  // diagram.
  auto loaded = deckToRun(*inspection.completed);
  if (std::holds_alternative<DeckEnd>(loaded)) {
    run.end = LeanRun::End::Range;
    return run;
  }
  ProbeRecorder recorder;
  auto prepared = prepareLoadedDeck(std::get<LoadedDeck>(loaded), &recorder);
  if (std::holds_alternative<DeckEnd>(prepared)) {
    run.end = LeanRun::End::Diagram;
    return run;
  }
  const PreparedDeck& deck = std::get<PreparedDeck>(prepared);
  run.fits = deck.calculation->fits();
  const std::int64_t speeds = deck.range.speedCount(maxSpeeds);
  if (speeds > maxSpeeds) {
    run.end = LeanRun::End::TooManySpeeds;
    return run;
  }
  // Each speed to the visitor and to the check's record of the run.
  struct Told : SpeedVisitor {
    Told(SpeedVisitor& visitor, ProbeRecorder& recorder) : visitor(visitor), recorder(recorder) {}
    CalculationObserver* speedBegins(std::int64_t number, double Vms) override {
      return visitor.speedBegins(number, Vms);
    }
    void speedDone(std::int64_t number, const SpeedEvaluation& speed) override {
      visitor.speedDone(number, speed);
      recorder.speedDone(speed.result);
    }
    void reportBegins() override { visitor.reportBegins(); }
    SpeedVisitor& visitor;
    ProbeRecorder& recorder;
  } told(visitor, recorder);
  recorder.expect(speeds);
  runAsTheProgram(*deck.calculation, deck.range, &told);
  // The check of the deck, on what this run found; its own arithmetic (the
  // form without the estimates) may divide by zero and must not fault.
  const TrialComputation trial;
  (void)withoutFault(
      [&] { run.check = checkInspectedDeck(std::move(inspection), name, &recorder.finished(), CheckScope::Warnings); });
  return run;
}

}  // namespace zevivad
