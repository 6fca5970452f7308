#include "json/efficiency_json.h"

#include "json/figure_json.h"
#include "json/request_members.h"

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


Json figureJson(const efficiency::EfficiencyFigure& f) {
  Json phases = Json::array();
  for (const auto& [phase, curve] : f.eediRequired) {
    Json c = curveJson(curve);
    c["phase"] = phase;
    phases.push_back(c);
  }
  return {{"reference", curveJson(f.reference)},
          {"eediRequired", phases},
          {"eexiRequired", curveJson(f.eexiRequired)},
          {"eedi", pointJson(f.eedi)},
          {"eexi", pointJson(f.eexi)},
          {"limit", f.limit ? pointJson(*f.limit) : Json(nullptr)},
          {"dwt", extentJson(f.dwt)},
          {"index", extentJson(f.index)}};
}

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
  j["figure"] = figureJson(efficiency::efficiencyFigure(s, a));
  return j;
}

std::optional<std::string> efficiencySettingsOf(const Json& j, efficiency::EfficiencySettings* out) {
  using namespace efficiency;
  if (!j.is_object())
    return "the efficiency takes an object such as {\"type\": \"tanker\", \"dwt\": 310000, \"mcr\": 27400}";
  if (auto unknown = unknownMember(j, kEfficiencyMembers, "efficiency")) return unknown;
  EfficiencySettings s = defaultSettings();
  for (const char* needed : {"type", "dwt", "mcr"})
    if (!j.contains(needed)) return "type, dwt and mcr are needed";
  auto text = [&](const char* name, const std::string& fallback) -> std::optional<std::string> {
    if (!j.contains(name)) return fallback;
    if (!j[name].is_string()) return std::nullopt;
    return j[name].get<std::string>();
  };
  const auto type = text("type", "");
  if (!type) return std::string("type takes ") + shipTypeOptions();
  s.type = shipType(*type);
  if (s.type == nullptr) return "type takes " + shipTypeOptions() + ", not '" + *type + "'";
  for (const auto& [name, into] : {std::pair<const char*, const Fuel**>{"fuel", &s.fuel}, {"auxFuel", &s.auxiliaryFuel}}) {
    const auto given = text(name, (*into)->option);
    if (!given || fuel(*given) == nullptr)
      return std::string(name) + " takes " + fuelOptions() + (given ? ", not '" + *given + "'" : "");
    *into = fuel(*given);
  }
  auto number = [&](const char* name, double& into) -> std::optional<std::string> {
    if (!j.contains(name)) return std::nullopt;
    if (!j[name].is_number()) return std::string(name) + " takes a number";
    into = j[name].get<double>();
    return std::nullopt;
  };
  double limit = 0, phase = s.phase, reduction = 0;
  for (const auto& [name, into] : {std::pair<const char*, double*>{"dwt", &s.dwt}, {"mcr", &s.mcr},
                                   {"mcrLimit", &limit}, {"phase", &phase}, {"reduction", &reduction},
                                   {"sfc", &s.sfc}, {"auxSfc", &s.auxiliarySfc},
                                   {"shaftEfficiency", &s.shaftEfficiency}})
    if (auto mistake = number(name, *into)) return mistake;
  if (j.contains("mcrLimit")) s.mcrLimit = limit;
  if (j.contains("reduction")) s.reduction = reduction;
  s.phase = phaseOf(phase);
  if (j.contains("fw")) {
    if (j["fw"].is_string() && j["fw"].get<std::string>() == "standard") s.standardWeather = true;
    else if (auto mistake = number("fw", s.fw)) return std::string("fw takes a number or \"standard\"");
  }
  if (j.contains("speeds")) {
    const Json& v = j["speeds"];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      return std::string("speeds takes [V1, V2] in knots");
    s.fromKnots = v[0].get<double>();
    s.toKnots = v[1].get<double>();
  }
  if (j.contains("rpm")) {
    EngineSettings engine;
    engine.mcr = s.mcr;
    engine.shaftEfficiency = s.shaftEfficiency;
    for (const auto& [name, into] : {std::pair<const char*, double*>{"rpm", &engine.rpm},
                                     {"seaMargin", &engine.seaMargin}, {"engineMargin", &engine.engineMargin}})
      if (auto mistake = number(name, *into)) return mistake;
    if (auto mistake = engineSettingsMistake(engine)) return asMembers(*mistake);
    s.engine = engine;
  } else if (j.contains("seaMargin") || j.contains("engineMargin")) {
    return std::string("seaMargin and engineMargin go with rpm");
  }
  if (auto mistake = settingsMistake(s)) return asMembers(*mistake);
  *out = s;
  return std::nullopt;
}

}  // namespace zevivad
