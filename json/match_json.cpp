/*
 * Carries an engine match out to JSON and engine settings in from JSON. Going out, the three
 * matched speeds share one object shape, whose row comes from the export's speedJson. Coming in,
 * numbers go straight into the caller's settings, and engineSettingsMistake then judges the
 * settings as a whole.
 */
#include "json/match_json.h"

#include "companion/text_encoding.h"
#include "json/export_tables.h"

namespace zevivad {
namespace {

using Json = nlohmann::ordered_json;

Json speedObject(const MatchedSpeed& m) {
  return {{"V", m.knots},
          {"PB", m.PB},
          {"PDk", m.speed.result.PDk},
          {"Nk", m.speed.result.Nk},
          {"row", speedJson(m.speed.result)}};
}

}  // namespace

Json matchJson(const std::string& deckName, const EngineSettings& e, const EngineMatch& m) {
  Json j;
  j["deck"] = utf8Text(deckName);
  j["engine"] = {{"mcr", e.mcr},
                 {"rpm", e.rpm},
                 {"seaMargin", e.seaMargin},
                 {"engineMargin", e.engineMargin},
                 {"lightRunning", e.lightRunning},
                 {"shaftEfficiency", e.shaftEfficiency},
                 {"csr", e.csr()}};
  j["trialMcr"] = speedObject(m.trialMcr);
  j["trialCsr"] = speedObject(m.trialCsr);
  j["service"] = speedObject(m.service);
  // The margin reached stands beside the one asked for; the member of the same name under "engine"
  // holds the target alone.
  j["lightRunning"] = {{"achieved", m.lightRunning}, {"target", e.lightRunning}};
  j["warnings"] = m.warnings;
  return j;
}

std::optional<std::string> engineSettingsOf(const Json& j, EngineSettings* e) {
  if (!j.is_object()) return "the engine takes an object such as {\"mcr\": 25000, \"rpm\": 145}";
  const std::pair<const char*, double*> members[] = {{"mcr", &e->mcr},
                                                     {"rpm", &e->rpm},
                                                     {"seaMargin", &e->seaMargin},
                                                     {"engineMargin", &e->engineMargin},
                                                     {"lightRunning", &e->lightRunning},
                                                     {"shaftEfficiency", &e->shaftEfficiency}};
  for (const auto& [name, into] : members) {
    // An absent member keeps the value the caller's settings already hold, so defaults must be in
    // place before the call.
    if (!j.contains(name)) continue;
    // A null is refused here too. Members earlier in the list are already stored by then, so the
    // settings are half filled after a mistake.
    if (!j[name].is_number()) return std::string(name) + " takes a number";
    *into = j[name].get<double>();
  }
  return engineSettingsMistake(*e);
}

}  // namespace zevivad
