// zevivad-trace: every intermediate quantity of the method for a deck, by its
// symbol and in the order it is computed, for checking a powering estimate
// by hand.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "companion/command_line.h"
#include "companion/output.h"
#include "companion/prepared_deck.h"
#include "companion/program_end.h"
#include "companion/results_table.h"
#include "companion/text_encoding.h"
#include "files/posix_platform.h"
#include "numeric/single_precision.h"
#include "trace/trace_quantities.h"

namespace {

using namespace zevivad;

constexpr const char* kProgram = "zevivad-trace";

constexpr const char* kUsage =
    "usage: zevivad-trace [--json] [--speed V]... DECK\n"
    "\n"
    "Computes the deck as zevivad does and shows every quantity of the chain\n"
    "by its symbol, in the order it is computed: the deck's values as used,\n"
    "the speed-independent quantities (hull form, blade section, fits,\n"
    "coefficients, propulsion factors, scale correction, wave-resistance\n"
    "anchors), then for each speed the resistance coefficients and forces,\n"
    "the wake, the operating point, the cavitation correction and the powers.\n"
    "Nothing is written but the standard output.\n"
    "\n"
    "  --speed V   only this speed of the range (knots, within 1e-9 kn);\n"
    "              may be given more than once\n"
    "  --json      {\"deck\", \"quantities\": [...], \"speeds\": [{\"V\", \"quantities\": [...]}],\n"
    "              \"failure\"} with the values exactly as the calculation holds\n"
    "              them, each name once in its list; failure null, or the\n"
    "              fault's code, report and stage (phase, speed, report)\n"
    "  -h, --help  this text\n"
    "\n"
    "A deck that zevivad would end with a failure is traced up to the fault,\n"
    "then ends with zevivad's failure report and exit status.\n";

// Writes the quantities as they are settled, text or JSON.
class Tracer : public CalculationObserver {
 public:
  Tracer(Output& out, bool json, const std::string& deckName) : out_(out), json_(json) {
    if (json_) {
      out_.write("{\"deck\":" + nlohmann::json(utf8Text(deckName)).dump() + ",\"quantities\":[");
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
        nlohmann::ordered_json j{{"name", q.name}, {"value", q.value}, {"unit", q.unit}, {"group", q.group},
                                 {"meaning", q.meaning}};
        out_.write((first_ ? "" : std::string(",")) + j.dump());
        first_ = false;
        continue;
      }
      if (group_ != q.group) {
        group_ = q.group;
        out_.write(std::string("  -- ") + q.group + "\n");
      }
      char line[512];
      std::snprintf(line, sizeof line, "  %-14s %15.7g  %-6s %s\n", q.name.c_str(), q.value, q.unit, q.meaning);
      out_.write(line);
    }
  }

  void phaseStep(PhaseStep step, const Calculation& calculation) override {
    list(phaseQuantities(step, calculation));
  }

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
    calculation_ = &calculation;
    group_.clear();
    if (json_) {
      out_.write(std::string(firstSpeed_ ? "" : ",") + "{\"V\":" + nlohmann::json(Vms / knot).dump() +
                 ",\"quantities\":[");
      Output::setTextAtTermination("]}]");
      atSpeed(number, Vms);
      firstSpeed_ = false;
      first_ = true;
      return;
    }
    char line[128];
    std::snprintf(line, sizeof line, "\nSpeed %d: V = %.7g kn\n", number, Vms / knot);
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

static int body(int argc, char** argv) {
  const CommandLine line = commandLineOrEnd(argc, argv, kProgram, kUsage, {{"json"}, {"speed", true, true}});
  installInterruptHandling();
  const std::string deckName = onlyDeck(line, kProgram);
  std::vector<double> wanted;
  for (const std::string& text : line.values("speed")) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v)) endWithUsageError(kProgram, "--speed takes knots, not '" + text + "'");
    wanted.push_back(v);
  }

  installCompanionFaultHandling();
  PosixFileSystem files;
  auto loaded = loadDeckToRun(files, deckName);
  if (auto* end = std::get_if<DeckEnd>(&loaded)) endAsTheProgram(*end);
  const InputDeck& deck = std::get<LoadedDeck>(loaded).deck;
  const SpeedRange& range = std::get<LoadedDeck>(loaded).range;

  // The speeds asked for, each one of the range's.
  std::vector<bool> traced;
  std::vector<bool> found(wanted.size(), false);
  for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms)) {
    bool take = wanted.empty();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (isSpeedInKnots(Vms, wanted[i])) {
        take = true;
        found[i] = true;
      }
    }
    traced.push_back(take);
  }
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!found[i]) {
      char message[160];
      std::snprintf(message, sizeof message, "%.10g kn is not a speed of the deck's range (%.10g to %.10g kn by %.10g)",
                    wanted[i], deck.V1, deck.V2, deck.dV);
      endWithUsageError(kProgram, message);
    }
  }

  std::unique_ptr<Output> out = Output::toStandardOutput();
  Tracer tracer(*out, line.has("json"), deckName);
  tracer.heading(deck, deckName);
  tracer.list(deckQuantities(deck));
  Calculation calculation(deck);
  if (calculation.prepare(&tracer)) endAsTheProgram(failedFitEnd());
  tracer.beginSpeeds();
  struct Speeds : SpeedVisitor {
    Tracer& tracer;
    const Calculation& calculation;
    const std::vector<bool>& traced;
    Speeds(Tracer& t, const Calculation& c, const std::vector<bool>& which) : tracer(t), calculation(c), traced(which) {}
    bool shown(std::int64_t number) const { return traced[static_cast<std::size_t>(number - 1)]; }
    CalculationObserver* speedBegins(std::int64_t number, double Vms) override {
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
  } speeds(tracer, calculation, traced);
  runAsTheProgram(calculation, range, &speeds);
  tracer.end();
  if (MaybeFailure s = out->finish()) endWithFailure(*s);
  return 0;
}

int main(int argc, char** argv) { return zevivad::runGuarded("zevivad-trace", body, argc, argv); }
