#include "match/engine_figures.h"

#include <algorithm>
#include <cmath>


namespace zevivad {

std::vector<SpeedResult> rangeResults(const Calculation& calculation, const SpeedRange& range) {
  std::vector<SpeedResult> out;
  if (range.empty() || range.neverEnds()) return out;
  if (range.speedCount(kFigureSpeeds) <= kFigureSpeeds) {
    for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms))
      out.push_back(calculation.evaluate(Vms).result);
    return out;
  }
  // A longer range drawn at as many speeds, evenly from its first to its end.
  for (int k = 0; k < kFigureSpeeds; ++k)
    out.push_back(
        calculation.evaluate(range.VmsFirst + (range.VmsLast - range.VmsFirst) * k / (kFigureSpeeds - 1)).result);
  return out;
}

EngineFigures engineFigures(const EngineSettings& e, const EngineMatch& m, const std::vector<SpeedResult>& speeds) {
  EngineFigures f;
  const double seaFactor = 1.0 + e.seaMargin / 100.0;
  f.mcr = e.mcr;
  f.csr = e.csr();
  for (const SpeedResult& r : speeds) {
    const double PB = r.PDk / e.shaftEfficiency;
    f.trial.x.push_back(r.V);
    f.trial.y.push_back(PB);
    f.service.x.push_back(r.V);
    f.service.y.push_back(PB * seaFactor);
    f.ship.x.push_back(r.Nk);
    f.ship.y.push_back(PB);
  }
  f.trialMcr = {m.trialMcr.knots, m.trialMcr.PB};
  f.trialCsr = {m.trialCsr.knots, m.trialCsr.PB};
  f.serviceCsr = {m.service.knots, f.csr};
  if (!speeds.empty()) f.speeds = {speeds.front().V, speeds.back().V};

  const double limit = e.speedLimitRevolutions();
  double nLow = e.rpm, nHigh = limit;
  for (const double n : f.ship.x) nLow = std::min(nLow, n), nHigh = std::max(nHigh, n);
  f.revolutions = {0.95 * nLow, 1.05 * nHigh};
  const double lightRpm = e.rpm * (1.0 + e.lightRunning / 100.0);
  constexpr int kSamples = 50;
  for (int k = 0; k <= kSamples; ++k) {
    const double n =
        f.revolutions.low * math::correctly_rounded::pow(f.revolutions.high / f.revolutions.low, k / double(kSamples));
    f.engineCurve.x.push_back(n);
    f.engineCurve.y.push_back(e.mcr * math::correctly_rounded::pow(n / e.rpm, 3.0));
    f.lightCurve.x.push_back(n);
    f.lightCurve.y.push_back(e.mcr * math::correctly_rounded::pow(n / lightRpm, 3.0));
  }
  // The limits: MCR from its revolutions to the speed limit, the overload
  // from where the engine's curve reaches it to the speed limit, the
  // constant torque through MCR from the least revolutions shown up to MCR.
  const double nTorqueLow = f.revolutions.low;
  f.mcrLimit = {{e.rpm, limit}, {e.mcr, e.mcr}};
  f.overload = {{e.rpm * math::correctly_rounded::cbrt(kOverload), limit}, {kOverload * e.mcr, kOverload * e.mcr}};
  f.torque = {{nTorqueLow, e.rpm}, {e.mcr * nTorqueLow / e.rpm, e.mcr}};
  f.mcrPoint = {e.rpm, e.mcr};
  f.csrPoint = {e.curveRevolutionsAtCsr(), f.csr};
  f.trialAtCsr = {m.trialCsr.speed.result.Nk, f.csr};
  double pLow = e.mcr, pHigh = kOverload * e.mcr;
  for (const EngineFigures::Curve* c : {&f.engineCurve, &f.lightCurve, &f.ship, &f.torque})
    for (const double p : c->y) pLow = std::min(pLow, p), pHigh = std::max(pHigh, p);
  f.power = {pLow / 1.1, pHigh * 1.1};
  // The speed limit across the powers shown.
  f.speedLimit = {{limit, limit}, {f.power.low, f.power.high}};
  return f;
}

}  // namespace zevivad
