#pragma once
// The chosen propeller as JSON, as zevivad-propeller --json writes it and
// the worker answers it:
//
//   {"Z", "D", "P", "pitchRatio", "AEA0", "V", "PDk", "Nk", "J", "etaO",
//    "etaD", "w", "t", "T", "kellerMin", "bound",
//    "clearances": {"baseLine", "waterline", "least"},
//    "asWritten": {"V", "PDk", "Nk", "lightRunning" (on an engine)}}
//
// with several blade counts also "byBlades": [the same of the best screw
// of each Z]. The worker's answer adds the search: "condition",
// "minDiameter", "maxDiameter", "candidates": [{"Z", "D", "pitchRatio",
// "AEA0", "V", "PDk", "Nk", "kellerMin", "feasible", "why"}].

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "propeller/propeller_options.h"

namespace zevivad {

nlohmann::ordered_json propellerJson(const PropellerDesign& design, bool byBlades);

// The search behind the design, for a figure of it.
nlohmann::ordered_json propellerSearchJson(const PropellerRequest& request, const PropellerDesign& design);

// The request of such options as {"speed": 20, "rpm": 145}, {"speed": 20,
// "diameter": 6.4} or {"mcr": 25000, "rpm": 145, "seaMargin": 15, ...},
// with "blades": [3, 4, 5], "minDiameter", "maxDiameter" and "kellerK";
// the mistake of a member of the wrong type or a condition not whole.
std::optional<std::string> propellerRequestOf(const nlohmann::ordered_json& options, PropellerRequest* request);

}  // namespace zevivad
