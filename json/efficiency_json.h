#pragma once
// The energy efficiency indices as JSON, as zevivad-efficiency --json
// writes them:
//
//   {"deck", "type", "dwt", "mcr", "fw", "source",
//    "eedi": {"vref", "pME", "pAE", "capacity", "attained", "required",
//             "reduction", "margin", "meets"},
//    "eexi": {... the same},
//    "powerLimit": {"mcrLimit", "vref", "attained", "cubeLaw",
//                   "atMinimumPower"} or null,
//    "minimumPower": {"line", "meets"} or null,
//    "service": {"V", "power", "fuelPerDay", "co2PerDay", "co2PerNm"} or
//               null,
//    "notes": [...],
//    "figure": what the figure draws (efficiency_figure.h): {"reference",
//              "eediRequired": [{"phase", "x", "y"}, ...], "eexiRequired",
//              each {"x": [...], "y": [...]}; "eedi", "eexi", "limit" (or
//              null), each {"x", "y"}; "dwt", "index", each {"low", "high"}}}
//
// in kn, kW, t, g CO2 per tonne-mile, %; fuel and CO2 per day in t, per
// nautical mile in kg. A required index (and its reduction and margin) is
// null where the index is not required.

#include <string>

#include <nlohmann/json.hpp>

#include "efficiency/efficiency_figure.h"
#include "efficiency/efficiency_index.h"

namespace zevivad {

nlohmann::ordered_json efficiencyJson(const std::string& deckName, const efficiency::EfficiencySettings& settings,
                                      const efficiency::EfficiencyAnswer& answer);

// The members a request gives the indices by, each the camelCase of the
// command's option: {"type": "tanker", "dwt": 310000, "mcr": 27400,
// "mcrLimit", "phase", "reduction", "fuel", "auxFuel", "sfc", "auxSfc",
// "shaftEfficiency", "fw" (a number or "standard"), "speeds": [V1, V2],
// "rpm", "seaMargin", "engineMargin"}; type, dwt and mcr needed.
inline constexpr std::initializer_list<const char*> kEfficiencyMembers = {
    "type", "dwt", "mcr", "mcrLimit", "phase", "reduction", "fuel", "auxFuel", "sfc", "auxSfc",
    "shaftEfficiency", "fw", "speeds", "rpm", "seaMargin", "engineMargin"};

// The settings of such an object, or the mistake said of its member.
std::optional<std::string> efficiencySettingsOf(const nlohmann::ordered_json& j,
                                                efficiency::EfficiencySettings* settings);

}  // namespace zevivad
