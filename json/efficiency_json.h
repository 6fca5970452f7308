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
//    "notes": [...]}
//
// in kn, kW, t, g CO2 per tonne-mile, %; fuel and CO2 per day in t, per
// nautical mile in kg. A required index (and its reduction and margin) is
// null where the index is not required.

#include <string>

#include <nlohmann/json.hpp>

#include "efficiency/efficiency_index.h"

namespace zevivad {

nlohmann::ordered_json efficiencyJson(const std::string& deckName, const efficiency::EfficiencySettings& settings,
                                      const efficiency::EfficiencyAnswer& answer);

}  // namespace zevivad
