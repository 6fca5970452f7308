#include "json/trace_json.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "calculation/calculation.h"
#include "companion/results_table.h"
#include "companion/text_encoding.h"
#include "trace/trace_quantities.h"
#include "numeric/single_precision.h"

namespace zevivad {
namespace {

// Writes the quantities as they are settled, text or JSON.
class Tracer : public CalculationObserver {
 public:
  Tracer(Output& out, bool json, const std::string& deckName, const InputDeck& deck) : out_(out), json_(json) {
    if (json_) {
      out_.write("{\"deck\":" + nlohmann::json(utf8Text(deckName)).dump() +
                 ",\"objectTitle\":" + nlohmann::json(utf8Text(titleText(deck.objectTitle))).dump() +
                 ",\"calculationTitle\":" + nlohmann::json(utf8Text(titleText(deck.calculationTitle))).dump() +
                 ",\"quantities\":[");
      // Closes the text if the run stops in this phase: the open quantities list ends and the
      // speeds are an empty list.
      Output::setTextAtTermination("],\"speeds\":[]");
      Output::setFailureAtTermination("\"stage\":\"phase\"");
    }
  }

  void heading(const InputDeck& deck, const std::string& deckName) {
    if (json_) return;
    out_.write("zevivad-trace of " + deckName + "\n");
    out_.write("  object       " + titleText(deck.objectTitle) + "\n");
    out_.write("  calculation  " + titleText(deck.calculationTitle) + "\n\n");
    out_.write("Speed-independent quantities, in the order they are computed\n");
  }

  void list(const std::vector<Quantity>& quantities) {
    for (const Quantity& q : quantities) {
      if (json_) {
        nlohmann::ordered_json j{
            {"name", q.name}, {"value", q.value}, {"unit", q.unit}, {"group", q.group}, {"meaning", q.meaning}};
        out_.write((first_ ? "" : std::string(",")) + j.dump());
        first_ = false;
        continue;
      }
      // Text output heads a group only where the name changes, so quantities of one group must
      // arrive together to stand under one heading.
      if (group_ != q.group) {
        group_ = q.group;
        out_.write(std::string("  -- ") + q.group + "\n");
      }
      char line[512];
      std::snprintf(line, sizeof line, "  %-14s %15.7g  %-6s %s\n", q.name.c_str(), q.value, q.unit, q.meaning);
      out_.write(line);
    }
  }

  void phaseStep(PhaseStep step, const Calculation& calculation) override { list(phaseQuantities(step, calculation)); }

  void speedStep(SpeedStep step, const SpeedEvaluation& speed) override {
    list(speedQuantities(step, speed, *calculation_));
  }

  void beginSpeeds() {
    if (json_) {
      out_.write("],\"speeds\":[");
      Output::setTextAtTermination("]");
    }
  }

  void beginSpeed(const Calculation& calculation, int number, double Vms) {
    // Kept for speedStep, which is not handed the calculation; it must be set before the speed's
    // first step arrives.
    calculation_ = &calculation;
    // Forgetting the last group makes each speed print its first heading again, even when the
    // previous speed ended in that same group.
    group_.clear();
    if (json_) {
      out_.write(std::string(firstSpeed_ ? "" : ",") + "{\"V\":" + nlohmann::json(Vms / knot).dump() +
                 ",\"quantities\":[");
      // Closes three things: the quantities, this speed's object and the speeds list. endSpeed
      // writes the first two itself and leaves only the last.
      Output::setTextAtTermination("]}]");
      atSpeed(number, Vms);
      firstSpeed_ = false;
      // A new quantities list begins, so its first entry must have no comma before it.
      first_ = true;
      return;
    }
    char line[128];
    if (number > 0) std::snprintf(line, sizeof line, "\nSpeed %d: V = %.7g kn\n", number, Vms / knot);
    else std::snprintf(line, sizeof line, "\nBetween the deck's speeds: V = %.7g kn\n", Vms / knot);
    out_.write(line);
  }

  void endSpeed() {
    if (json_) {
      out_.write("]}");
      Output::setTextAtTermination("]");
      Output::setFailureAtTermination("\"stage\":\"report\"");
    }
  }

  // Where a fault from here on is reported: at this speed, traced or not.
  void atSpeed(int number, double Vms) {
    if (json_)
      Output::setFailureAtTermination("\"stage\":\"speed\",\"speed\":" + std::to_string(number) +
                                      ",\"V\":" + nlohmann::json(Vms / knot).dump());
  }

  void reportBegins() {
    if (json_) Output::setFailureAtTermination("\"stage\":\"report\"");
  }

  void end() {
    if (json_) out_.write("],\"failure\":null}\n");
    // The document is now whole, so nothing may be added to it if the process ends later.
    Output::setTextAtTermination("");
    Output::setFailureAtTermination("");
  }

 private:
  Output& out_;
  bool json_;
  bool first_ = true;
  bool firstSpeed_ = true;
  std::string group_;
  const Calculation* calculation_ = nullptr;
};

}  // namespace

std::optional<DeckEnd> writeTrace(Output& out, bool json, const std::string& deckName, const LoadedDeck& loaded,
                                  const TracedSpeeds& traced) {
  const InputDeck& deck = loaded.deck;
  Tracer tracer(out, json, deckName, deck);
  tracer.heading(deck, deckName);
  tracer.list(deckQuantities(deck));
  Calculation calculation(deck);
  // This return skips the end call, so the closing text and the stage "phase" stay set with Output
  // for whoever ends the run.
  if (calculation.prepare(&tracer)) return failedFitEnd();
  tracer.beginSpeeds();
  struct Speeds : SpeedVisitor {
    Tracer& tracer;
    const Calculation& calculation;
    const std::vector<bool>& traced;
    Speeds(Tracer& t, const Calculation& c, const std::vector<bool>& which)
        : tracer(t), calculation(c), traced(which) {}
    // Speed numbers count from 1 and the flags from 0, so speed 1 reads traced[0]; the vector
    // needs a flag for each speed of the range.
    bool shown(std::int64_t number) const { return traced[static_cast<std::size_t>(number - 1)]; }
    CalculationObserver* speedBegins(std::int64_t number, double Vms) override {
      // A speed that is not traced gets no observer and writes nothing, but the place of a
      // possible fault still moves on to it.
      if (!shown(number)) {
        tracer.atSpeed(static_cast<int>(number), Vms);
        return nullptr;
      }
      tracer.beginSpeed(calculation, static_cast<int>(number), Vms);
      return &tracer;
    }
    void speedDone(std::int64_t number, const SpeedEvaluation&) override {
      if (shown(number)) tracer.endSpeed();
    }
    void reportBegins() override { tracer.reportBegins(); }
  } speeds(tracer, calculation, traced.onRange);
  runAsTheProgram(calculation, loaded.range, &speeds);
  // The speeds between the deck's own, the method at any speed.
  for (double knots : traced.between) {
    // Number 0 marks a speed outside the deck's own numbering; the text heading and the fault's
    // place both depend on it.
    tracer.beginSpeed(calculation, 0, knots * knot);
    (void)calculation.evaluate(knots * knot, &tracer);
    tracer.endSpeed();
  }
  tracer.end();
  return std::nullopt;
}

}  // namespace zevivad
