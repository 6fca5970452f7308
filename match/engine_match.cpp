#include "match/engine_match.h"

#include <cmath>
#include <cstdio>

#include "companion/shown_number.h"
#include "numeric/single_precision.h"

namespace zevivad {
namespace {

// What a sought power is at a speed: PB, or PBs with the sea margin.
struct Sought {
  const char* name;  // "PB", "PBs"
  double factor;     // 1, or 1 + SM/100
  double power;      // kW
};

double brakePower(const SpeedEvaluation& speed, const EngineSettings& engine) {
  return speed.result.PDk / engine.shaftEfficiency;
}

std::variant<MatchedSpeed, std::string> crossing(const Calculation& calculation, const SpeedRange& range,
                                                 const EngineSettings& engine, const Sought& sought) {
  auto measured = [&](double Vms) {
    MatchedSpeed m;
    m.knots = Vms / knot;
    m.speed = calculation.evaluate(Vms);
    m.PB = brakePower(m.speed, engine);
    return m;
  };
  auto at = [&](double knots) {
    MatchedSpeed m = measured(knots * knot);
    m.knots = knots;
    return m;
  };
  // The deck's speeds, as the program's loop reaches them, until the power
  // is reached.
  std::optional<MatchedSpeed> below, first, last;
  for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms)) {
    const MatchedSpeed m = measured(Vms);
    if (!first) first = m;
    last = m;
    if (m.PB * sought.factor >= sought.power) {
      if (m.PB * sought.factor == sought.power) return m;
      if (!below) break;
      // Bisected between the two speeds that bracket the power.
      double lo = below->knots, hi = m.knots;
      MatchedSpeed found = m;
      while (hi - lo > 1e-7) {
        const MatchedSpeed mid = at(0.5 * (lo + hi));
        if (mid.PB * sought.factor < sought.power) lo = mid.knots;
        else hi = mid.knots, found = mid;
      }
      return found;
    }
    below = m;
  }
  if (!first) return std::string("the deck's speed range holds no speed");
  const bool under = first->PB * sought.factor > sought.power;
  if (under) {
    // The range's last speed, as the loop reaches it, for the message.
    double lastVms = range.VmsFirst;
    for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms)) lastVms = Vms;
    last = measured(lastVms);
  }
  return std::string(sought.name) + " = " + fixedDecimals(sought.power, 1) + " kW lies " + (under ? "below" : "above") +
         " the range's " + fixedDecimals(first->PB * sought.factor, 1) + " to " +
         fixedDecimals(last->PB * sought.factor, 1) + " kW (" + shownNumber(first->knots) + " to " +
         shownNumber(last->knots) + " kn)";
}

}  // namespace

std::optional<std::string> engineSettingsMistake(const EngineSettings& e) {
  if (!(e.mcr > 0) || !std::isfinite(e.mcr)) return "--mcr takes the engines' power in kW, above 0";
  if (!(e.rpm > 0) || !std::isfinite(e.rpm)) return "--rpm takes the propeller's revolutions at MCR, above 0";
  if (!(e.seaMargin >= 0 && e.seaMargin < 1000)) return "--sea-margin takes 0 to 1000 %";
  if (!(e.engineMargin >= 0 && e.engineMargin < 100)) return "--engine-margin takes 0 to less than 100 %";
  if (!(e.lightRunning >= 0 && e.lightRunning < 100)) return "--light-running takes 0 to less than 100 %";
  if (!(e.shaftEfficiency > 0 && e.shaftEfficiency <= 1)) return "--shaft-efficiency takes above 0 to 1";
  return std::nullopt;
}

std::variant<MatchedSpeed, std::string> trialSpeedAt(const Calculation& calculation, const SpeedRange& range,
                                                     const EngineSettings& engine, double power) {
  return crossing(calculation, range, engine, Sought{"PB", 1.0, power});
}

std::variant<EngineMatch, std::string> matchEngine(const Calculation& calculation, const SpeedRange& range,
                                                   const EngineSettings& engine) {
  EngineMatch match;
  const Sought sought[] = {
      {"PB", 1.0, engine.mcr}, {"PB", 1.0, engine.csr()}, {"PBs", 1.0 + engine.seaMargin / 100.0, engine.csr()}};
  MatchedSpeed* into[] = {&match.trialMcr, &match.trialCsr, &match.service};
  for (int k = 0; k < 3; ++k) {
    auto found = crossing(calculation, range, engine, sought[k]);
    if (auto* mistake = std::get_if<std::string>(&found)) return *mistake;
    *into[k] = std::get<MatchedSpeed>(found);
  }
  // The engine's propeller curve through MCR at CSR's power.
  const double curve = engine.curveRevolutionsAtCsr();
  match.lightRunning = (match.trialCsr.speed.result.Nk / curve - 1.0) * 100.0;
  if (match.lightRunning < 0) {
    match.warnings.push_back("the propeller runs heavy: on trial at CSR it turns " +
                             fixedDecimals(match.trialCsr.speed.result.Nk, 2) + " 1/min, below the engine curve's " +
                             fixedDecimals(curve, 2) + " 1/min");
  } else if (match.lightRunning < engine.lightRunning) {
    match.warnings.push_back("the light-running margin " + fixedDecimals(match.lightRunning, 2) +
                             " % is below the target " + shownNumber(engine.lightRunning) + " %");
  }
  return match;
}

}  // namespace zevivad
