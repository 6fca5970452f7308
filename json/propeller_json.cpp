#include "json/propeller_json.h"

#include <cmath>

#include "json/match_json.h"
#include "json/request_members.h"

namespace zevivad {
namespace {

using Json = nlohmann::ordered_json;

Json screwJson(const PropellerCandidate& c, const std::string& bound) {
  return {{"Z", c.Z},
          {"D", c.D},
          {"P", c.P},
          {"pitchRatio", c.pitchRatio},
          {"AEA0", c.AEA0},
          {"V", c.V},
          {"PDk", c.at.PDk},
          {"Nk", c.at.Nk},
          {"J", c.at.J},
          {"etaO", c.at.etaO},
          {"etaD", c.at.etaD},
          {"w", c.at.w},
          {"t", c.at.t},
          {"T", c.T},
          {"kellerMin", c.kellerMin},
          {"bound", bound}};
}

}  // namespace

Json propellerJson(const PropellerDesign& design, bool byBlades) {
  Json j = screwJson(design.chosen, design.bound);
  // The tip against the hull; the least kept by the search (none for a
  // diameter given).
  j["clearances"] = {{"baseLine", design.clearances.baseLine},
                     {"waterline", design.clearances.waterline},
                     {"least", design.clearances.least > 0 ? Json(design.clearances.least) : Json(nullptr)}};
  // The deck written, as zevivad runs it: the card's rounding of the diagram.
  const PropellerCandidate& w = design.written;
  j["asWritten"] = w.feasible() ? Json{{"V", w.V}, {"PDk", w.at.PDk}, {"Nk", w.at.Nk}} : Json{{"why", w.infeasible}};
  if (design.writtenLightRunning) j["asWritten"]["lightRunning"] = *design.writtenLightRunning;
  if (byBlades) {
    j["byBlades"] = Json::array();
    for (std::size_t i = 0; i < design.byBlades.size(); ++i) {
      const PropellerCandidate& c = design.byBlades[i];
      Json one = screwJson(c, design.boundsByBlades[i]);
      if (!c.feasible()) one = Json{{"Z", c.Z}, {"feasible", false}, {"why", c.infeasible}};
      j["byBlades"].push_back(one);
    }
  }
  return j;
}

Json propellerSearchJson(const PropellerRequest& request, const PropellerDesign& design) {
  using Kind = PropellerCondition::Kind;
  Json j;
  const PropellerCondition& c = request.condition;
  j["condition"] = c.kind == Kind::SpeedAndRevolutions ? "speed-rpm"
                   : c.kind == Kind::SpeedAndDiameter  ? "speed-diameter"
                                                       : "engine";
  j["minDiameter"] = design.minDiameter;
  j["maxDiameter"] = design.maxDiameter;
  j["candidates"] = Json::array();
  for (const PropellerCandidate& x : design.candidates) {
    Json one = {{"Z", x.Z},       {"D", x.D}, {"pitchRatio", x.pitchRatio},
                {"AEA0", x.AEA0}, {"V", x.V}, {"feasible", x.feasible()}};
    if (x.feasible()) {
      one["PDk"] = x.at.PDk;
      one["Nk"] = x.at.Nk;
      one["kellerMin"] = x.kellerMin;
    } else {
      one["why"] = x.infeasible;
    }
    j["candidates"].push_back(one);
  }
  return j;
}

std::optional<std::string> propellerRequestOf(const Json& o, PropellerRequest* r) {
  using Kind = PropellerCondition::Kind;
  auto number = [&](const char* name, double* into) -> std::optional<std::string> {
    if (!o.contains(name)) return std::nullopt;
    if (!o[name].is_number()) return std::string(name) + " takes a number";
    *into = o[name].get<double>();
    return std::nullopt;
  };
  if (!o.is_object()) return std::string("the propeller takes an object such as {\"speed\": 20, \"rpm\": 145}");
  if (auto unknown = unknownMember(o,
                                   {"speed", "rpm", "diameter", "mcr", "seaMargin", "engineMargin", "lightRunning",
                                    "shaftEfficiency", "speedLimit", "blades", "minDiameter", "maxDiameter", "kellerK",
                                    "tipClearance"},
                                   "propeller"))
    return unknown;
  if (o.contains("mcr")) {
    if (o.contains("speed") || o.contains("diameter"))
      return std::string("mcr designs for the engine's speed: no speed or diameter with it");
    r->condition.kind = Kind::Engine;
    if (auto mistake = engineSettingsOf(o, &r->condition.engine, false)) return mistake;
  } else {
    if (!o.contains("speed") || o.contains("rpm") == o.contains("diameter"))
      return std::string("give speed with rpm or diameter, or mcr with rpm");
    r->condition.kind = o.contains("rpm") ? Kind::SpeedAndRevolutions : Kind::SpeedAndDiameter;
    for (auto mistake : {number("speed", &r->condition.V), number("rpm", &r->condition.rpm),
                         number("diameter", &r->condition.diameter)})
      if (mistake) return mistake;
  }
  if (o.contains("blades")) {
    if (!o["blades"].is_array()) return std::string("blades takes a list of blade counts");
    for (const Json& z : o["blades"]) {
      // Whole counts; their range is the request's (propellerRequestMistake).
      if (!z.is_number() || z.get<double>() != std::floor(z.get<double>()) || std::fabs(z.get<double>()) > 1e6)
        return std::string("blades takes blade counts of the series, 2 to 7");
      r->bounds.blades.push_back(z.get<int>());
    }
  }
  for (const auto& [name, into] :
       {std::pair{"minDiameter", &r->bounds.minDiameter}, std::pair{"maxDiameter", &r->bounds.maxDiameter},
        std::pair{"kellerK", &r->bounds.kellerK}, std::pair{"tipClearance", &r->bounds.tipClearance}}) {
    if (!o.contains(name) || o[name].is_null()) continue;
    double v = 0;
    if (auto mistake = number(name, &v)) return mistake;
    *into = v;
  }
  if (auto mistake = propellerRequestMistake(r->condition, r->bounds)) return asMembers(*mistake);
  return std::nullopt;
}

}  // namespace zevivad
