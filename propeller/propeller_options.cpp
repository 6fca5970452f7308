#include "propeller/propeller_options.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "match/engine_options.h"
#include "cli/program_end.h"

namespace zevivad {
std::vector<OptionRule> propellerOptionRules() {
  std::vector<OptionRule> rules = engineOptionRules();
  for (const char* name : {"speed", "diameter", "blades", "min-diameter", "max-diameter", "keller-k", "tip-clearance"})
    rules.push_back({name, true});
  return rules;
}

std::optional<PropellerRequest> propellerOrEnd(const CommandLine& line, const char* program, bool required) {
  using Kind = PropellerCondition::Kind;
  const bool any = line.has("speed") || line.has("diameter") || line.has("mcr") || line.has("rpm");
  if (!any && !required) return std::nullopt;
  PropellerRequest r;
  if (line.has("mcr")) {
    if (line.has("speed") || line.has("diameter"))
      endWithUsageError(program, "--mcr designs for the engine's speed: no --speed or --diameter with it");
    r.condition.kind = Kind::Engine;
    r.condition.engine = *engineOrEnd(line, program, true);
  } else {
    for (const char* margin : {"sea-margin", "engine-margin", "light-running", "shaft-efficiency", "speed-limit"})
      if (line.has(margin)) endWithUsageError(program, std::string("--") + margin + " goes with --mcr");
    if (!line.has("speed") || line.has("rpm") == line.has("diameter"))
      endWithUsageError(program, "give --speed V with --rpm N or --diameter D, or --mcr KW --rpm N");
    r.condition.V = numberOrEnd(line, "speed", program);
    if (line.has("rpm")) {
      r.condition.kind = Kind::SpeedAndRevolutions;
      r.condition.rpm = numberOrEnd(line, "rpm", program);
    } else {
      r.condition.kind = Kind::SpeedAndDiameter;
      r.condition.diameter = numberOrEnd(line, "diameter", program);
    }
  }
  if (line.has("blades")) {
    const std::string text = line.value("blades");
    std::size_t at = 0;
    while (at <= text.size()) {
      const std::size_t comma = std::min(text.find(',', at), text.size());
      const std::string count = text.substr(at, comma - at);
      char* end = nullptr;
      const long z = std::strtol(count.c_str(), &end, 10);
      if (count.empty() || *end != '\0' || z < kBSeriesLeastBlades || z > kBSeriesMostBlades)
        endWithUsageError(program, "--blades takes blade counts of the series, 2 to 7, such as 3,4,5");
      r.bounds.blades.push_back(static_cast<int>(z));
      at = comma + 1;
    }
  }
  if (line.has("min-diameter")) r.bounds.minDiameter = numberOrEnd(line, "min-diameter", program);
  if (line.has("max-diameter")) r.bounds.maxDiameter = numberOrEnd(line, "max-diameter", program);
  if (line.has("keller-k")) r.bounds.kellerK = numberOrEnd(line, "keller-k", program);
  if (line.has("tip-clearance")) r.bounds.tipClearance = numberOrEnd(line, "tip-clearance", program);
  if (auto mistake = propellerRequestMistake(r.condition, r.bounds)) endWithUsageError(program, *mistake);
  return r;
}

}  // namespace zevivad
