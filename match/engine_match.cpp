#include "match/engine_match.h"

#include <cmath>
#include <cstdio>

#include "companion/shown_number.h"
#include "numeric/single_precision.h"

namespace zevivad {
namespace {

// A bisection ends by its tolerance or, at the latest, after so many
// halvings: enough for 1e-7 kn between speeds of 10^20 kn.
constexpr int kMostHalvings = 200;

// What a sought power is at a speed: PB, or PBs with the sea margin.
struct Sought {
  const char* name;  // "PB", "PBs"
  double factor;     // 1, or 1 + SM/100
  double power;      // kW
};

double brakePower(const SpeedEvaluation& speed, const EngineSettings& engine) {
  return speed.result.PDk / engine.shaftEfficiency;
}

// The last speed of the range as its loop reaches it, replayed for a range
// of at most a million speeds (additions, no evaluation); beyond that its
// end as the deck gives it.
double lastSpeed(const SpeedRange& range) {
  constexpr std::int64_t kReplayed = 1000000;
  if (range.speedCount(kReplayed) > kReplayed) return range.VmsLast;
  double last = range.VmsFirst;
  for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms)) last = Vms;
  return last;
}

// The crossing of the power between the range's first and last speed,
// bisected to 1e-6 kn: as many evaluations of the method whatever the
// number of the range's speeds, and at most kMostHalvings of them.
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
  if (range.empty() || range.neverEnds()) return std::string("the deck's speed range holds no speed");
  const MatchedSpeed first = measured(range.VmsFirst);
  const MatchedSpeed last = measured(lastSpeed(range));
  const bool under = first.PB * sought.factor > sought.power;
  if (first.PB * sought.factor == sought.power) return first;
  if (!under && last.PB * sought.factor >= sought.power) {
    if (last.PB * sought.factor == sought.power) return last;
    double lo = first.knots, hi = last.knots;
    MatchedSpeed found = last;
    for (int k = 0; k < kMostHalvings && hi - lo > 1e-7; ++k) {
      const double middle = 0.5 * (lo + hi);
      if (middle <= lo || middle >= hi) break;  // neighbouring doubles
      const MatchedSpeed mid = at(middle);
      if (mid.PB * sought.factor < sought.power) lo = mid.knots;
      else hi = mid.knots, found = mid;
    }
    return found;
  }
  return std::string(sought.name) + " = " + fixedDecimals(sought.power, 1) + " kW lies " + (under ? "below" : "above") +
         " the range's " + fixedDecimals(first.PB * sought.factor, 1) + " to " +
         fixedDecimals(last.PB * sought.factor, 1) + " kW (" + shownNumber(first.knots) + " to " +
         shownNumber(last.knots) + " kn)";
}

}  // namespace

std::optional<std::string> engineSettingsMistake(const EngineSettings& e) {
  if (!(e.mcr > 0) || !std::isfinite(e.mcr)) return "--mcr takes the engines' power in kW, above 0";
  if (!(e.rpm > 0) || !std::isfinite(e.rpm)) return "--rpm takes the propeller's revolutions at MCR, above 0";
  if (!(e.seaMargin >= 0 && e.seaMargin <= 100)) return "--sea-margin takes 0 to 100 %";
  if (!(e.engineMargin >= 0 && e.engineMargin < 100)) return "--engine-margin takes 0 to less than 100 %";
  if (!(e.lightRunning >= 0 && e.lightRunning < 100)) return "--light-running takes 0 to less than 100 %";
  // A shaft that loses more than half the power is no shaft a ship has.
  if (!(e.shaftEfficiency >= 0.5 && e.shaftEfficiency <= 1)) return "--shaft-efficiency takes 0.5 to 1";
  if (!(e.speedLimit >= 100 && e.speedLimit <= 150)) return "--speed-limit takes 100 to 150 % of the rpm at MCR";
  return std::nullopt;
}

std::optional<EngineSettings> suggestedEngine(const Calculation& calculation, const SpeedRange& range) {
  if (calculation.deck().IJ == 1 || range.empty() || range.neverEnds()) return std::nullopt;
  EngineSettings e;
  const double service = 0.5 * (range.VmsFirst + lastSpeed(range));
  const double csr = brakePower(calculation.evaluate(service), e) * (1.0 + e.seaMargin / 100.0);
  e.mcr = std::round(csr / (1.0 - e.engineMargin / 100.0) / 10.0) * 10.0;
  e.rpm = 1.0;  // the trial at CSR needs only the power
  auto trial = trialSpeedAt(calculation, range, e, e.csr());
  if (!std::holds_alternative<MatchedSpeed>(trial)) return std::nullopt;
  const double Nk = std::get<MatchedSpeed>(trial).speed.result.Nk;
  e.rpm = std::round(Nk / (1.0 + e.lightRunning / 100.0) / math::correctly_rounded::cbrt(e.csr() / e.mcr) * 10.0) / 10.0;
  if (!(e.mcr > 0) || !(e.rpm > 0)) return std::nullopt;
  return e;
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
  match.serviceRevolutions = curve;
  match.lightRunning = (match.trialCsr.speed.result.Nk / curve - 1.0) * 100.0;
  if (match.lightRunning < 0) {
    match.warnings.push_back("the propeller runs heavy: on trial at CSR it turns " +
                             fixedDecimals(match.trialCsr.speed.result.Nk, 2) + " 1/min, below the engine curve's " +
                             fixedDecimals(curve, 2) + " 1/min");
  } else if (!meetsLightRunning(match.lightRunning, engine.lightRunning)) {
    // As many decimals as show it below the target.
    int decimals = 2;
    while (decimals < 8 && std::stod(fixedDecimals(match.lightRunning, decimals)) >= engine.lightRunning) ++decimals;
    match.warnings.push_back("the light-running margin " + fixedDecimals(match.lightRunning, decimals) +
                             " % is below the target " + shownNumber(engine.lightRunning) + " %");
  }
  // The engine's speed limit, on trial at MCR (the most the propeller turns).
  const double limit = engine.speedLimitRevolutions();
  for (const auto& [what, m] : {std::pair<const char*, const MatchedSpeed*>{"MCR", &match.trialMcr},
                                {"CSR", &match.trialCsr}}) {
    const double Nk = m->speed.result.Nk;
    if (Nk > limit) {
      match.warnings.push_back(std::string("on trial at ") + what + " the propeller turns " + fixedDecimals(Nk, 2) +
                               " 1/min, " + fixedDecimals(Nk / engine.rpm * 100.0, 1) +
                               " % of the rpm at MCR, past the engine's speed limit of " +
                               shownNumber(engine.speedLimit) + " % (" + fixedDecimals(limit, 2) + " 1/min)");
      break;
    }
  }
  return match;
}

}  // namespace zevivad
