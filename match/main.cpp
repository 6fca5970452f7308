// zevivad-match: the speeds a ship makes on its engine, on trial and in
// service, and the propeller's light-running margin, found on the method
// at any speed of the deck's range.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/command_line.h"
#include "match/engine_match.h"
#include "match/engine_options.h"
#include "cli/output.h"
#include "companion/prepared_deck.h"
#include "cli/program_end.h"
#include "companion/shown_number.h"
#include "companion/text_encoding.h"
#include "files/system_platform.h"
#include "json/match_json.h"

namespace {

using namespace zevivad;

constexpr const char* kProgram = "zevivad-match";

constexpr const char* kUsage =
    "usage: zevivad-match --mcr KW --rpm N [--sea-margin PCT] [--engine-margin PCT]\n"
    "                     [--light-running PCT] [--shaft-efficiency E] [--speed-limit PCT]\n"
    "                     [--json] [-o FILE] DECK\n"
    "\n"
    "Finds, within the deck's speed range and on the method itself, the speed\n"
    "where the trial brake power PB = PDk / etaS reaches MCR, where it reaches\n"
    "the contract service rating CSR = (1 - EM/100) MCR, and where the service\n"
    "power (1 + SM/100) PB reaches CSR; and the light-running margin: the\n"
    "trial revolutions at CSR against the engine's propeller curve through\n"
    "MCR, P = MCR (n / N)^3.\n"
    "\n"
    "  --mcr KW               the engines' power at MCR, all together\n"
    "  --rpm N                the propeller's revolutions at MCR (1/min)\n"
    "  --sea-margin PCT       SM, 0 to 100 (default 15)\n"
    "  --engine-margin PCT    EM (default 10)\n"
    "  --light-running PCT    the target margin LR (default 5)\n"
    "  --shaft-efficiency E   etaS, shafting and gearbox, 0.5 to 1 (default 0.99)\n"
    "  --speed-limit PCT      the engine's highest revolutions, % of N (default 105);\n"
    "                         a trial past them is a warning\n"
    "  --json                 one JSON object\n"
    "  -o FILE                write FILE, whole, instead of the standard output\n"
    "  -h, --help             this text\n"
    "  --version              the version\n"
    "\n"
    "A power that the range does not reach ends with one line and status 1.\n";

// What the command line settles before the deck is read; an output name and a deck name are both
// plain text here, checked against each other in settingsOf.
struct MatchSettings {
  std::string deckName;
  EngineSettings engine;
  bool json = false;
  std::string output;
};

MatchSettings settingsOf(const CommandLine& line) {
  MatchSettings settings;
  settings.deckName = onlyDeck(line, kProgram);
  settings.engine = *engineOrEnd(line, kProgram, true);
  settings.json = line.has("json");
  settings.output = outputName(line, kProgram);
  refuseOutputsThatCannotBeWritten(kProgram, {{"-o", settings.output}}, settings.deckName);
  return settings;
}

std::string jsonText(const MatchSettings& s, const EngineMatch& m, const EngineFigures& figures) {
  return matchJson(s.deckName, s.engine, m, &figures).dump() + "\n";
}

std::string text(const MatchSettings& s, const EngineMatch& m) {
  const EngineSettings& e = s.engine;
  std::string out = "zevivad-match of " + s.deckName + "\n";
  out += "  engine       MCR " + fixedDecimals(e.mcr, 0) + " kW at " + fixedDecimals(e.rpm, 1) + " 1/min; CSR " +
         fixedDecimals(e.csr(), 0) + " kW (engine margin " + fixedDecimals(e.engineMargin, 1) + " %); sea margin " +
         fixedDecimals(e.seaMargin, 1) + " %; shaft efficiency " + fixedDecimals(e.shaftEfficiency, 3) + "\n\n";
  out += "                           V (kn)    PB (kW)   PDk (kW)   Nk (1/min)\n";
  auto row = [&](const char* what, const MatchedSpeed& x) {
    char line[200];
    std::snprintf(line, sizeof line, "  %-23s %9.3f %10.1f %10.1f %12.2f\n", what, x.knots, x.PB, x.speed.result.PDk,
                  x.speed.result.Nk);
    out += line;
  };
  row("trial at MCR", m.trialMcr);
  row("trial at CSR", m.trialCsr);
  row("service, calm water", m.service);
  out += "  in service at " + fixedDecimals(m.service.knots, 3) + " kn the engine gives CSR " + fixedDecimals(e.csr(), 1) +
         " kW at " + fixedDecimals(m.serviceRevolutions, 2) + " 1/min on its curve through MCR\n"
         "  (the row above: the method's PB, PDk and Nk at that speed in calm water)\n";
  out += "\n  light running " + fixedDecimals(m.lightRunning, 2) + " % (target " + fixedDecimals(e.lightRunning, 1) +
         " %)\n";
  for (const std::string& w : m.warnings) out += "  warning: " + w + "\n";
  return out;
}

}  // namespace

static int body(int argc, char** argv) {
  std::vector<OptionRule> rules = engineOptionRules();
  rules.push_back({"json"});
  rules.push_back({"o", true});
  const CommandLine line = commandLineOrEnd(argc, argv, kProgram, kUsage, rules);
  installInterruptHandling();
  const MatchSettings settings = settingsOf(line);

  installCompanionFaultHandling();
  // Begun before the work, so that a file that cannot be is found first.
  std::unique_ptr<Output> out = outputOrEnd(settings.output);
  SystemFileSystem files;
  auto prepared = prepareDeck(files, settings.deckName);
  if (auto* end = std::get_if<DeckEnd>(&prepared)) endAsTheProgram(*end);
  const PreparedDeck& deck = std::get<PreparedDeck>(prepared);
  if (deck.calculation->deck().IJ == 1)
    endWithUsageError(kProgram, "a deck of a one-point diagram has no propeller to match");
  auto match = matchEngine(*deck.calculation, deck.range, settings.engine);
  if (auto* mistake = std::get_if<std::string>(&match)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, mistake->c_str());
    return 1;
  }
  const EngineMatch& m = std::get<EngineMatch>(match);
  if (settings.json) {
    const EngineFigures figures = engineFigures(settings.engine, m, rangeResults(*deck.calculation, deck.range));
    out->write(jsonText(settings, m, figures));
  } else {
    out->write(text(settings, m));
  }
  if (MaybeFailure s = out->finish()) endWithFailure(*s);
  return 0;
}

int main(int argc, char** argv) { return zevivad::runGuarded("zevivad-match", body, argc, argv); }
