#include "efficiency/efficiency_options.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "cli/program_end.h"

namespace zevivad::efficiency {

std::vector<OptionRule> efficiencyOptionRules() {
  return {{"type", true},      {"dwt", true},     {"mcr", true},    {"mcr-limit", true},
          {"phase", true},     {"reduction", true}, {"fuel", true}, {"aux-fuel", true},
          {"sfc", true},       {"aux-sfc", true}, {"shaft-efficiency", true}, {"fw", true},
          {"speeds", true},    {"rpm", true},     {"sea-margin", true}, {"engine-margin", true}};
}

EfficiencySettings efficiencyOrEnd(const CommandLine& line, const char* program) {
  EfficiencySettings e = defaultSettings();
  if (!line.has("type") || !line.has("dwt") || !line.has("mcr"))
    endWithUsageError(program, "--type, --dwt and --mcr are needed");
  e.type = shipType(line.value("type"));
  if (e.type == nullptr)
    endWithUsageError(program, "--type takes " + shipTypeOptions() + ", not '" + line.value("type") + "'");
  auto number = [&](const char* option, double fallback) {
    return line.has(option) ? numberOrEnd(line, option, program) : fallback;
  };
  e.dwt = number("dwt", 0);
  e.mcr = number("mcr", 0);
  if (line.has("mcr-limit")) e.mcrLimit = number("mcr-limit", 0);
  if (line.has("phase")) e.phase = phaseOf(number("phase", kLatestPhase));
  if (line.has("reduction")) e.reduction = number("reduction", 0);
  for (const auto& [option, into] : {std::pair<const char*, const Fuel**>{"fuel", &e.fuel}, {"aux-fuel", &e.auxiliaryFuel}}) {
    if (!line.has(option)) continue;
    *into = fuel(line.value(option));
    if (*into == nullptr)
      endWithUsageError(program, std::string("--") + option + " takes " + fuelOptions() + ", not '" +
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
    // Each end a whole number text of its own: "14:22", "9.5:24".
    auto knots = [](const std::string& part, double& into) {
      char* end = nullptr;
      into = std::strtod(part.c_str(), &end);
      return !part.empty() && *end == '\0' && std::isfinite(into);
    };
    double from = 0, to = 0;
    if (colon == std::string::npos || !knots(text.substr(0, colon), from) || !knots(text.substr(colon + 1), to))
      endWithUsageError(program, "--speeds takes V1:V2 in knots, not '" + text + "'");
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
    if (auto mistake = engineSettingsMistake(engine)) endWithUsageError(program, *mistake);
    e.engine = engine;
  } else if (line.has("sea-margin") || line.has("engine-margin")) {
    endWithUsageError(program, "--sea-margin and --engine-margin go with --rpm");
  }
  if (auto mistake = settingsMistake(e)) endWithUsageError(program, *mistake);
  return e;
}

}  // namespace zevivad::efficiency
