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

std::vector<OptionRule> rules() {
  return {{"type", true},      {"dwt", true},     {"mcr", true},    {"mcr-limit", true},
          {"phase", true},     {"reduction", true}, {"fuel", true}, {"aux-fuel", true},
          {"sfc", true},       {"aux-sfc", true}, {"shaft-efficiency", true}, {"fw", true},
          {"speeds", true},    {"rpm", true},     {"sea-margin", true}, {"engine-margin", true},
          {"json"},            {"o", true}};
}

struct Settings {
  std::string deckName;
  EfficiencySettings index;
  bool json = false;
  std::string output;
};

Settings settingsOf(const CommandLine& line) {
  Settings s;
  s.deckName = onlyDeck(line, kProgram);
  EfficiencySettings& e = s.index;
  e = defaultSettings();
  if (!line.has("type") || !line.has("dwt") || !line.has("mcr"))
    endWithUsageError(kProgram, "--type, --dwt and --mcr are needed");
  e.type = shipType(line.value("type"));
  if (e.type == nullptr)
    endWithUsageError(kProgram, "--type takes " + shipTypeOptions() + ", not '" + line.value("type") + "'");
  auto number = [&](const char* option, double fallback) {
    return line.has(option) ? numberOrEnd(line, option, kProgram) : fallback;
  };
  e.dwt = number("dwt", 0);
  e.mcr = number("mcr", 0);
  if (line.has("mcr-limit")) e.mcrLimit = number("mcr-limit", 0);
  if (line.has("phase")) {
    const double phase = number("phase", kLatestPhase);
    if (phase != 0 && phase != 1 && phase != 2 && phase != 3) endWithUsageError(kProgram, "--phase takes 0, 1, 2 or 3");
    e.phase = static_cast<int>(phase);
  }
  if (line.has("reduction")) e.reduction = number("reduction", 0);
  for (const auto& [option, into] : {std::pair<const char*, const Fuel**>{"fuel", &e.fuel}, {"aux-fuel", &e.auxiliaryFuel}}) {
    if (!line.has(option)) continue;
    *into = fuel(line.value(option));
    if (*into == nullptr)
      endWithUsageError(kProgram, std::string("--") + option + " takes " + fuelOptions() + ", not '" +
                                      line.value(option) + "'");
  }
  e.sfc = number("sfc", e.sfc);
  e.auxiliarySfc = number("aux-sfc", e.auxiliarySfc);
  e.shaftEfficiency = number("shaft-efficiency", e.shaftEfficiency);
  if (line.value("fw") == "standard") e.standardWeather = true;
  else e.fw = number("fw", e.fw);
  if (line.has("speeds")) {
    const std::string text = line.value("speeds");
    const std::size_t colon = text.find(':');
    char* end = nullptr;
    const double from = colon == std::string::npos ? 0 : std::strtod(text.substr(0, colon).c_str(), &end);
    const bool fromOk = colon != std::string::npos && end != nullptr && *end == '\0' && colon > 0;
    const double to = fromOk ? std::strtod(text.c_str() + colon + 1, &end) : 0;
    if (!fromOk || *end != '\0' || colon + 1 == text.size() || !std::isfinite(from) || !std::isfinite(to))
      endWithUsageError(kProgram, "--speeds takes V1:V2 in knots, not '" + text + "'");
    e.fromKnots = from;
    e.toKnots = to;
  }
  if (line.has("rpm")) {
    EngineSettings engine;
    engine.mcr = e.mcr;
    engine.rpm = number("rpm", 0);
    engine.seaMargin = number("sea-margin", engine.seaMargin);
    engine.engineMargin = number("engine-margin", engine.engineMargin);
    engine.shaftEfficiency = e.shaftEfficiency;
    if (auto mistake = engineSettingsMistake(engine)) endWithUsageError(kProgram, *mistake);
    e.engine = engine;
  } else if (line.has("sea-margin") || line.has("engine-margin")) {
    endWithUsageError(kProgram, "--sea-margin and --engine-margin go with --rpm");
  }
  if (auto mistake = settingsMistake(e)) endWithUsageError(kProgram, *mistake);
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
  const CommandLine line = commandLineOrEnd(argc, argv, kProgram, kUsage, rules());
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
