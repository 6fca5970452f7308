// zevivad-propeller: the Wageningen B-series screw for a ship, chosen on the
// method itself for a design speed and revolutions, a diameter, or an
// engine, with the blade area Keller's criterion asks against cavitation.

#include <cstdio>
#include <string>

#include "sweep/base_deck.h"
#include "cli/command_line.h"
#include "cli/output.h"
#include "cli/program_end.h"
#include "companion/shown_number.h"
#include "propeller/propeller_options.h"
#include "json/propeller_json.h"

namespace {

using namespace zevivad;

constexpr const char* kProgram = "zevivad-propeller";

constexpr const char* kUsage =
    "usage: zevivad-propeller --speed V --rpm N [options] DECK\n"
    "       zevivad-propeller --speed V --diameter D [options] DECK\n"
    "       zevivad-propeller --mcr KW --rpm N [engine margins] [options] DECK\n"
    "\n"
    "Chooses the Wageningen B-series screw for the ship of the deck, each\n"
    "candidate computed by the whole method on its own deck (K6's Z, D, P and\n"
    "AE/A0, K7 to K9 the series' diagram), since the wake, the thrust\n"
    "deduction and the relative rotative efficiency depend on the screw too:\n"
    "  --speed V --rpm N        the least PDk at V (kn) where Nk at V is N (1/min)\n"
    "  --speed V --diameter D   the least PDk at V with that diameter (m), and\n"
    "                           the revolutions it turns\n"
    "  --mcr KW --rpm N         the highest trial speed at CSR where Nk lies on\n"
    "                           the light-running curve (1 + LR/100) N (CSR/MCR)^(1/3),\n"
    "                           with zevivad-match's --sea-margin, --engine-margin,\n"
    "                           --light-running, --shaft-efficiency and --speed-limit;\n"
    "                           its deck meets the margin as zevivad-match finds it\n"
    "\n"
    "  --blades Z,Z...      the blade counts to try (default: the deck's Z)\n"
    "  --min-diameter D     the least D (default 0.3 of the largest)\n"
    "  --max-diameter D     the largest D (default: the tip its clearance above\n"
    "                       the base line and below the waterline aft)\n"
    "  --tip-clearance M    that clearance in metres (default 3 % of D)\n"
    "  --keller-k K         Keller's K (default 0.2 for one propeller, 0.1 for more)\n"
    "  --json               one JSON object\n"
    "  --deck FILE          write the deck of the chosen screw\n"
    "  --table FILE         write the candidates (CSV)\n"
    "  -o FILE              write FILE, whole, instead of the standard output\n"
    "  -h, --help           this text\n"
    "  --version            the version\n"
    "\n"
    "P/D lies in 0.5 to 1.4; AE/A0 is Keller's minimum, at least 0.30. The\n"
    "search is on the series' own diagram; the screw is given with D to the\n"
    "centimetre, P/D to three decimals and AE/A0 to four, and its deck, whose\n"
    "diagram holds three decimals, as zevivad runs it. A D given or bounding\n"
    "the search lies between a tenth of 2 min(hS, TA - hS) and the tip's room.\n"
    "A condition no screw meets ends with one line and status 1.\n";

// The command line in checked form; an empty deckOutput or tableOutput means that file was not
// asked for.
struct Settings {
  std::string deckName;
  PropellerRequest request;
  bool json = false;
  std::string output, deckOutput, tableOutput;
};

Settings settingsOf(const CommandLine& line) {
  Settings s;
  s.deckName = onlyDeck(line, kProgram);
  s.request = *propellerOrEnd(line, kProgram, true);
  s.json = line.has("json");
  s.output = outputName(line, kProgram);
  for (auto [option, into] : {std::pair{"deck", &s.deckOutput}, std::pair{"table", &s.tableOutput}}) {
    if (!line.has(option)) continue;
    *into = line.value(option);
    if (into->empty()) endWithUsageError(kProgram, std::string("--") + option + " needs a file name");
  }
  refuseOutputsThatCannotBeWritten(
      kProgram, {{"-o", s.output}, {"--deck", s.deckOutput}, {"--table", s.tableOutput}}, s.deckName);
  return s;
}

// Puts the request into words for the report's head. Each kind of condition reads just the fields
// that belong to it: speed and diameter leave c.rpm out, and an engine takes its figures from
// c.engine.
std::string conditionText(const PropellerRequest& r) {
  const PropellerCondition& c = r.condition;
  switch (c.kind) {
    case PropellerCondition::Kind::SpeedAndRevolutions:
      return "least PDk at " + fixedDecimals(c.V, 3) + " kn where Nk is " + fixedDecimals(c.rpm, 2) + " 1/min";
    case PropellerCondition::Kind::SpeedAndDiameter:
      return "least PDk at " + fixedDecimals(c.V, 3) + " kn with D = " + fixedDecimals(c.diameter, 4) + " m";
    case PropellerCondition::Kind::Engine: {
      const EngineSettings& e = c.engine;
      return "highest trial speed at CSR " + fixedDecimals(e.csr(), 0) + " kW (MCR " + fixedDecimals(e.mcr, 0) +
             " kW at " + fixedDecimals(e.rpm, 1) + " 1/min) light-running by " + fixedDecimals(e.lightRunning, 1) +
             " %";
    }
  }
  return "";
}

std::string text(const Settings& s, const PropellerDesign& d) {
  std::string out = "zevivad-propeller of " + s.deckName + "\n";
  out += "  condition  " + conditionText(s.request) + "\n";
  out += "  bounds     D " + fixedDecimals(d.minDiameter, 2) + " to " + fixedDecimals(d.maxDiameter, 2) +
         " m, P/D 0.5 to 1.4, AE/A0 Keller's minimum and at least 0.30\n\n";
  out +=
      "       Z   D (m)   P (m)    P/D   AE/A0   V (kn)  PDk (kW)  Nk (1/min)      J    etaO    etaD       w"
      "       t   T (kN)  Keller\n";
  auto row = [&](const PropellerCandidate& c, bool chosen) {
    char line[400];
    if (!c.feasible()) {
      std::snprintf(line, sizeof line, "  %s %3d   no screw: %s\n", chosen ? "*" : " ", c.Z, c.infeasible.c_str());
    } else {
      std::snprintf(line, sizeof line,
                    "  %s %3d %7.2f %7.4f %6.3f %7.4f %8.3f %9.1f %11.2f %6.4f %7.4f %7.4f %7.4f %7.4f %8.1f %7.4f\n",
                    chosen ? "*" : " ", c.Z, c.D, c.P, c.pitchRatio, c.AEA0, c.V, c.at.PDk, c.at.Nk, c.at.J, c.at.etaO,
                    c.at.etaD, c.at.w, c.at.t, c.T, c.kellerMin);
    }
    out += line;
  };
  if (d.byBlades.size() > 1) {
    for (const PropellerCandidate& c : d.byBlades) row(c, c.Z == d.chosen.Z);
  } else {
    row(d.chosen, true);
  }
  out += "\n  bound      " + d.bound + "\n";
  const TipClearances& c = d.clearances;
  out += "  tip        " + fixedDecimals(c.baseLine, 3) + " m above the base line, " + fixedDecimals(c.waterline, 3) +
         " m below the waterline aft" + (c.least > 0 ? " (at least " + fixedDecimals(c.least, 3) + " m)" : "") + "\n";
  const PropellerCandidate& w = d.written;
  if (w.feasible()) {
    out += "  its deck   " + fixedDecimals(w.V, 3) + " kn, PDk " + fixedDecimals(w.at.PDk, 1) + " kW, Nk " +
           fixedDecimals(w.at.Nk, 2) + " 1/min as zevivad runs it (the diagram to the cards' three decimals)" +
           (d.writtenLightRunning ? ", light running " + fixedDecimals(*d.writtenLightRunning, 2) + " %" : "") + "\n";
  } else {
    out += "  its deck   " + w.infeasible + "\n";
  }
  return out;
}

}  // namespace

static int body(int argc, char** argv) {
  std::vector<OptionRule> rules = propellerOptionRules();
  for (const char* name : {"deck", "table", "o"}) rules.push_back({name, true});
  rules.push_back({"json"});
  const CommandLine line = commandLineOrEnd(argc, argv, kProgram, kUsage, rules);
  installInterruptHandling();
  const Settings settings = settingsOf(line);

  installCompanionFaultHandling();
  // Every file begun before the design, so that one that cannot be is
  // found before the work; all are put in place together after it.
  std::unique_ptr<Output> out = outputOrEnd(settings.output);
  std::unique_ptr<Output> deckOut = settings.deckOutput.empty() ? nullptr : outputOrEnd(settings.deckOutput);
  std::unique_ptr<Output> tableOut = settings.tableOutput.empty() ? nullptr : outputOrEnd(settings.tableOutput);
  std::string failure;
  auto base = BaseDeck::read(settings.deckName, &failure);
  if (!base) {
    std::fputs(failure.c_str(), stderr);
    return 1;
  }
  auto designed = designPropeller(*base, settings.deckName, settings.request.condition, settings.request.bounds);
  if (auto* none = std::get_if<NoPropeller>(&designed)) {
    if (none->mistake) endWithUsageError(kProgram, none->message);
    std::fprintf(stderr, "%s: %s\n", kProgram, none->message.c_str());
    return 1;
  }
  const PropellerDesign& design = std::get<PropellerDesign>(designed);
  std::vector<Output*> all = {out.get()};
  if (deckOut) deckOut->write(design.deck), all.push_back(deckOut.get());
  if (tableOut) tableOut->write(propellerCandidatesCsv(design.candidates)), all.push_back(tableOut.get());
  out->write(settings.json ? propellerJson(design, settings.request.bounds.blades.size() > 1).dump() + "\n"
                           : text(settings, design));
  if (MaybeFailure s = Output::finishAll(all)) endWithFailure(*s);
  return 0;
}

int main(int argc, char** argv) { return zevivad::runGuarded("zevivad-propeller", body, argc, argv); }
