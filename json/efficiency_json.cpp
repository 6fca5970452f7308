#include "json/efficiency_json.h"

namespace zevivad {
namespace {

using Json = nlohmann::ordered_json;

Json orNull(const std::optional<double>& x) { return x ? Json(*x) : Json(nullptr); }

Json indexJson(const efficiency::Index& i) {
  return {{"vref", i.vref},           {"pME", i.pME},
          {"pAE", i.pAE},             {"capacity", i.capacity},
          {"attained", i.attained},   {"required", orNull(i.required)},
          {"reduction", orNull(i.reduction)}, {"margin", orNull(i.margin())},
          {"meets", i.required ? Json(i.meets) : Json(nullptr)}};
}

}  // namespace

Json efficiencyJson(const std::string& deckName, const efficiency::EfficiencySettings& s,
                    const efficiency::EfficiencyAnswer& a) {
  Json j = {{"deck", deckName},
            {"type", s.type->option},
            {"dwt", s.dwt},
            {"mcr", s.mcr},
            {"fw", a.fw},
            {"source", efficiency::kRegulationSource},
            {"eedi", indexJson(a.eedi)},
            {"eexi", indexJson(a.eexi)}};
  j["powerLimit"] = a.powerLimit ? Json{{"mcrLimit", a.powerLimit->mcrLimit},
                                        {"vref", a.powerLimit->vref},
                                        {"attained", a.powerLimit->attained},
                                        {"cubeLaw", a.powerLimit->cubeLaw},
                                        {"atMinimumPower", a.powerLimit->atMinimumPower}}
                                 : Json(nullptr);
  j["minimumPower"] =
      a.minimumPower ? Json{{"line", a.minimumPower->line}, {"meets", a.minimumPower->meets}} : Json(nullptr);
  j["service"] = a.service ? Json{{"V", a.service->knots},
                                  {"power", a.service->power},
                                  {"fuelPerDay", a.service->fuelPerDay},
                                  {"co2PerDay", a.service->co2PerDay},
                                  {"co2PerNm", a.service->co2PerNm}}
                           : Json(nullptr);
  j["notes"] = a.notes;
  return j;
}

}  // namespace zevivad
