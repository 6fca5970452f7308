#pragma once
// The parts of a figure as JSON, as the match's figures and the efficiency
// figure give them:
//
//   a curve   {"x": [14.0, 15.0], "y": [5763.2, 7099.6]}
//   a point   {"x": 20.2, "y": 20000.0}
//   an extent {"low": 14.0, "high": 22.0}

#include <nlohmann/json.hpp>

#include "match/engine_figures.h"

namespace zevivad {

inline nlohmann::ordered_json curveJson(const EngineFigures::Curve& c) { return {{"x", c.x}, {"y", c.y}}; }
inline nlohmann::ordered_json pointJson(const EngineFigures::Point& p) { return {{"x", p.x}, {"y", p.y}}; }
inline nlohmann::ordered_json extentJson(const EngineFigures::Extent& e) { return {{"low", e.low}, {"high", e.high}}; }

}  // namespace zevivad
