#include "match/engine_options.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "cli/program_end.h"

namespace zevivad {

std::vector<OptionRule> engineOptionRules() {
  return {{"mcr", true},           {"rpm", true},           {"sea-margin", true},     {"engine-margin", true},
          {"light-running", true}, {"shaft-efficiency", true}, {"speed-limit", true}};
}

std::optional<EngineSettings> engineOrEnd(const CommandLine& line, const char* program, bool required) {
  if (!line.has("mcr") && !line.has("rpm") && !required) return std::nullopt;
  if (!line.has("mcr") || !line.has("rpm"))
    endWithUsageError(program, required ? "--mcr and --rpm are needed" : "--mcr and --rpm go together");
  auto number = [&](const char* option, double fallback) {
    return line.has(option) ? numberOrEnd(line, option, program) : fallback;
  };
  EngineSettings e;
  e.mcr = number("mcr", 0);
  e.rpm = number("rpm", 0);
  e.seaMargin = number("sea-margin", e.seaMargin);
  e.engineMargin = number("engine-margin", e.engineMargin);
  e.lightRunning = number("light-running", e.lightRunning);
  e.shaftEfficiency = number("shaft-efficiency", e.shaftEfficiency);
  e.speedLimit = number("speed-limit", e.speedLimit);
  if (auto mistake = engineSettingsMistake(e)) endWithUsageError(program, *mistake);
  return e;
}

}  // namespace zevivad
