#pragma once
// The engine match as JSON, as zevivad-match --json writes it and the
// worker answers it:
//
//   {"deck", "engine": {"mcr", "rpm", "seaMargin", "engineMargin",
//    "lightRunning", "shaftEfficiency", "csr"}, "trialMcr", "trialCsr",
//    "service", "lightRunning": {"achieved", "target"}, "warnings": [...]}
//
// each speed {"V", "PB", "PDk", "Nk", "row"}, row as the export's JSON
// names a speed's values; with the figures, "figures": what the match's
// two figures draw (engine_figures.h), each curve {"x": [...], "y": [...]},
// each point {"x", "y"}, each extent {"low", "high"}:
//   {"speedPower": {"trial", "service", "mcr", "csr", "trialMcr",
//    "trialCsr", "serviceCsr", "speeds"}, "loadDiagram": {"engineCurve",
//    "lightCurve", "ship", "mcr", "csr", "trialAtCsr", "revolutions",
//    "power"}}

#include <string>

#include <nlohmann/json.hpp>

#include "match/engine_figures.h"
#include "match/engine_match.h"

namespace zevivad {

nlohmann::ordered_json matchJson(const std::string& deckName, const EngineSettings& engine, const EngineMatch& match,
                                 const EngineFigures* figures = nullptr);

// The members an engine is given by: mcr, rpm and the margins and limits,
// each optional but mcr and rpm.
inline constexpr std::initializer_list<const char*> kEngineMembers = {
    "mcr", "rpm", "seaMargin", "engineMargin", "lightRunning", "shaftEfficiency", "speedLimit"};

// The engine settings of such an object's "engine" names; a member of the
// wrong type, or (alone: the object is the engine's only) one it does not
// have, is the mistake, said of the member.
std::optional<std::string> engineSettingsOf(const nlohmann::ordered_json& j, EngineSettings* engine,
                                            bool alone = true);

}  // namespace zevivad
