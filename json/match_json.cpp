#include "json/match_json.h"

#include "companion/text_encoding.h"
#include "json/export_tables.h"
#include "json/figure_json.h"
#include "json/request_members.h"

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


Json figuresJson(const EngineFigures& f) {
  return {{"speedPower",
           {{"trial", curveJson(f.trial)},
            {"service", curveJson(f.service)},
            {"mcr", f.mcr},
            {"csr", f.csr},
            {"trialMcr", pointJson(f.trialMcr)},
            {"trialCsr", pointJson(f.trialCsr)},
            {"serviceCsr", pointJson(f.serviceCsr)},
            {"speeds", extentJson(f.speeds)}}},
          {"loadDiagram",
           {{"engineCurve", curveJson(f.engineCurve)},
            {"lightCurve", curveJson(f.lightCurve)},
            {"ship", curveJson(f.ship)},
            {"speedLimit", curveJson(f.speedLimit)},
            {"mcrLimit", curveJson(f.mcrLimit)},
            {"overload", curveJson(f.overload)},
            {"torque", curveJson(f.torque)},
            {"mcr", pointJson(f.mcrPoint)},
            {"csr", pointJson(f.csrPoint)},
            {"trialAtCsr", pointJson(f.trialAtCsr)},
            {"revolutions", extentJson(f.revolutions)},
            {"power", extentJson(f.power)}}}};
}

}  // namespace

Json matchJson(const std::string& deckName, const EngineSettings& e, const EngineMatch& m,
               const EngineFigures* figures) {
  Json j;
  j["deck"] = utf8Text(deckName);
  j["engine"] = {{"mcr", e.mcr},
                 {"rpm", e.rpm},
                 {"seaMargin", e.seaMargin},
                 {"engineMargin", e.engineMargin},
                 {"lightRunning", e.lightRunning},
                 {"shaftEfficiency", e.shaftEfficiency},
                 {"speedLimit", e.speedLimit},
                 {"csr", e.csr()},
                 {"speedLimitRpm", e.speedLimitRevolutions()}};
  j["trialMcr"] = speedObject(m.trialMcr);
  j["trialCsr"] = speedObject(m.trialCsr);
  // In service: the speed; what the engine delivers there, CSR at the
  // revolutions of its curve through MCR; and the calm-water PB, PDk and Nk
  // of the method at that speed, which the sea margin's power lies above.
  j["service"] = speedObject(m.service);
  j["service"]["enginePower"] = e.csr();
  j["service"]["engineRpm"] = m.serviceRevolutions;
  j["lightRunning"] = {{"achieved", m.lightRunning}, {"target", e.lightRunning}};
  j["warnings"] = m.warnings;
  if (figures != nullptr) j["figures"] = figuresJson(*figures);
  return j;
}

std::optional<std::string> engineSettingsOf(const Json& j, EngineSettings* e, bool alone) {
  if (!j.is_object()) return "the engine takes an object such as {\"mcr\": 25000, \"rpm\": 145}";
  if (alone)
    if (auto unknown = unknownMember(j, kEngineMembers, "engine")) return unknown;
  const std::pair<const char*, double*> members[] = {{"mcr", &e->mcr},
                                                     {"rpm", &e->rpm},
                                                     {"seaMargin", &e->seaMargin},
                                                     {"engineMargin", &e->engineMargin},
                                                     {"lightRunning", &e->lightRunning},
                                                     {"shaftEfficiency", &e->shaftEfficiency},
                                                     {"speedLimit", &e->speedLimit}};
  for (const auto& [name, into] : members) {
    if (!j.contains(name)) continue;
    if (!j[name].is_number()) return std::string(name) + " takes a number";
    *into = j[name].get<double>();
  }
  if (auto mistake = engineSettingsMistake(*e)) return asMembers(*mistake);
  return std::nullopt;
}

}  // namespace zevivad
