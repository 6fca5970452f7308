// zevivad-efficiency: the ship's energy efficiency indices (EEDI and EEXI),
// attained against required, the engine power limit that meets the EEXI,
// the minimum propulsion power and the fuel at the service point, with the
// reference speed found on the method itself.

#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "cli/output.h"
#include "cli/program_end.h"
#include "companion/prepared_deck.h"
#include "companion/shown_number.h"
#include "efficiency/efficiency_index.h"
#include "efficiency/efficiency_options.h"
#include "files/system_platform.h"
#include "json/efficiency_json.h"

namespace {

using namespace zevivad;
using namespace zevivad::efficiency;

constexpr const char* kProgram = "zevivad-efficiency";

constexpr const char* kUsage =
    "usage: zevivad-efficiency --type TYPE --dwt T --mcr KW [--mcr-limit KW] [--phase 0-3]\n"
    "                          [--reduction PCT] [--fuel F] [--aux-fuel F] [--sfc G] [--aux-sfc G]\n"
    "                          [--shaft-efficiency E] [--fw F|standard] [--speeds V1:V2]\n"
    "                          [--rpm N [--sea-margin PCT] [--engine-margin PCT]] [--json] [-o FILE] DECK\n"
    "\n"
    "The energy efficiency indices of the ship of DECK at its capacity draught:\n"
    "the attained EEDI and EEXI with the reference speed Vref found on the method\n"
    "where PB = PDk / etaS equals P_ME (0.75 MCR, or 0.83 MCR_lim with a limit),\n"
    "each against the required index of the type, size and phase; where the\n"
    "EEXI is not met, the largest engine power limit that meets it (and the\n"
    "cube law's estimate); the minimum propulsion power; with --rpm the fuel\n"
    "and CO2 at the service point (CSR with the sea margin).\n"
    "\n"
    "  --type TYPE            bulk, gas, tanker, container, general-cargo, reefer,\n"
    "                         combination, lng\n"
    "  --dwt T                the deadweight, t\n"
    "  --mcr KW               the main engines' power at MCR, all together\n"
    "  --mcr-limit KW         an engine power limit (the EEXI's P_ME from it)\n"
    "  --phase N              the EEDI's phase, 0 to 3 (default 3)\n"
    "  --reduction PCT        the EEDI's reduction R in place of the table's\n"
    "  --fuel F, --aux-fuel F hfo, lfo, mdo, lng, propane, butane, ethane, methanol,\n"
    "                         ethanol (default hfo and mdo)\n"
    "  --sfc G, --aux-sfc G   g/kWh (default 190 and 215)\n"
    "  --shaft-efficiency E   etaS, 0.5 to 1 (default 0.99)\n"
    "  --fw F                 the weather factor (default 1); 'standard' for the\n"
    "                         type's standard curve (bulk, tanker, container)\n"
    "  --speeds V1:V2         search Vref between V1 and V2 kn instead of the deck's range\n"
    "  --rpm N                the propeller's revolutions at MCR: the service point,\n"
    "                         with --sea-margin (15) and --engine-margin (10)\n"
    "  --json                 one JSON object\n"
    "  -o FILE                write FILE, whole, instead of the standard output\n"
    "  -h, --help             this text\n"
    "  --version              the version\n"
    "\n"
    "A power the range does not reach ends with one line and status 1.\n";

struct Settings {
  std::string deckName;
  EfficiencySettings index;
  bool json = false;
  std::string output;
};

Settings settingsOf(const CommandLine& line) {
  Settings s;
  s.deckName = onlyDeck(line, kProgram);
  s.index = efficiencyOrEnd(line, kProgram);
  s.json = line.has("json");
  s.output = outputName(line, kProgram);
  refuseOutputsThatCannotBeWritten(kProgram, {{"-o", s.output}}, s.deckName);
  return s;
}

std::string optionalNumber(const std::optional<double>& x, int decimals) {
  return x ? fixedDecimals(*x, decimals) : std::string("-");
}

std::string text(const Settings& s, const EfficiencyAnswer& a) {
  const EfficiencySettings& e = s.index;
  std::string out = "zevivad-efficiency of " + s.deckName + "\n";
  out += "  ship         " + std::string(e.type->name) + ", " + fixedDecimals(e.dwt, 0) + " t DWT; MCR " +
         fixedDecimals(e.mcr, 0) + " kW" + (e.mcrLimit ? ", limited to " + fixedDecimals(*e.mcrLimit, 0) + " kW" : "") +
         "\n";
  out += "  fuels        " + std::string(e.fuel->name) + " " + shownNumber(e.sfc) + " g/kWh (CF " +
         shownNumber(e.fuel->carbonFactor) + "), auxiliaries " + e.auxiliaryFuel->name + " " +
         shownNumber(e.auxiliarySfc) + " g/kWh (CF " + shownNumber(e.auxiliaryFuel->carbonFactor) + "); fw " +
         fixedDecimals(a.fw, 4) + "\n\n";
  out += "           Vref (kn)  P_ME (kW)  P_AE (kW)  capacity (t)  attained  required  R (%)  margin (%)\n";
  auto row = [&](const char* what, const Index& i) {
    char line[240];
    std::snprintf(line, sizeof line, "  %-6s %11.3f %10.1f %10.1f %13.0f %9.3f %9s %6s %11s  %s\n", what, i.vref,
                  i.pME, i.pAE, i.capacity, i.attained, optionalNumber(i.required, 3).c_str(),
                  optionalNumber(i.reduction, 1).c_str(), optionalNumber(i.margin(), 2).c_str(),
                  !i.required ? "not required" : i.meets ? "meets" : "does not meet");
    out += line;
  };
  row(e.phase == kLatestPhase ? "EEDI" : ("EEDI" + std::to_string(e.phase)).c_str(), a.eedi);
  row("EEXI", a.eexi);
  if (a.powerLimit) {
    const PowerLimit& p = *a.powerLimit;
    out += "\n  power limit  MCR_lim " + fixedDecimals(p.mcrLimit, 1) + " kW (" +
           fixedDecimals(p.mcrLimit / e.mcr * 100.0, 1) + " % of MCR): Vref " + fixedDecimals(p.vref, 3) +
           " kn, EEXI " + fixedDecimals(p.attained, 3) + "; the cube law's estimate " + fixedDecimals(p.cubeLaw, 1) +
           " kW\n";
  }
  if (a.minimumPower)
    out += "  minimum propulsion power " + fixedDecimals(a.minimumPower->line, 1) + " kW: MCR " +
           (a.minimumPower->meets ? "meets it" : "lies below it") + "\n";
  if (a.service) {
    const ServicePoint& p = *a.service;
    out += "  service      " + fixedDecimals(p.knots, 3) + " kn at CSR " + fixedDecimals(p.power, 0) + " kW: fuel " +
           fixedDecimals(p.fuelPerDay, 2) + " t/day, CO2 " + fixedDecimals(p.co2PerDay, 2) + " t/day, " +
           fixedDecimals(p.co2PerNm, 1) + " kg/nm\n";
  }
  for (const std::string& note : a.notes) out += "  note: " + note + "\n";
  out += "  (" + std::string(kRegulationSource) + ")\n";
  return out;
}

}  // namespace

static int body(int argc, char** argv) {
  std::vector<OptionRule> rules = efficiencyOptionRules();
  rules.push_back({"json"});
  rules.push_back({"o", true});
  const CommandLine line = commandLineOrEnd(argc, argv, kProgram, kUsage, rules);
  installInterruptHandling();
  const Settings settings = settingsOf(line);

  installCompanionFaultHandling();
  std::unique_ptr<Output> out = outputOrEnd(settings.output);
  SystemFileSystem files;
  auto prepared = prepareDeck(files, settings.deckName);
  if (auto* end = std::get_if<DeckEnd>(&prepared)) endAsTheProgram(*end);
  const PreparedDeck& deck = std::get<PreparedDeck>(prepared);
  auto answer = efficiencyOf(*deck.calculation, deck.range, settings.index);
  if (auto* mistake = std::get_if<std::string>(&answer)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, mistake->c_str());
    return 1;
  }
  const EfficiencyAnswer& a = std::get<EfficiencyAnswer>(answer);
  out->write(settings.json ? efficiencyJson(settings.deckName, settings.index, a).dump() + "\n"
                           : text(settings, a));
  if (MaybeFailure s = out->finish()) endWithFailure(*s);
  return 0;
}

int main(int argc, char** argv) { return zevivad::runGuarded(kProgram, body, argc, argv); }
