#pragma once
// What the engine match's two figures draw, the same in zevivad-plot's
// files and on the page: every line and point, and the extent of each
// axis, from the engine, the match and the ship's speeds of the deck.
//
//   speed and power  PB = PDk / etaS and PBs = (1 + SM/100) PB against V at
//                    each of the deck's speeds; the MCR and CSR levels; the
//                    trial speeds at MCR and at CSR and the service speed.
//   load diagram     on logarithmic axes of n (1/min) and P (kW): the
//                    engine's propeller curve through MCR, P = MCR (n/rpm)^3,
//                    and the light-running curve, the same through
//                    (1 + LR/100) rpm, each sampled over the revolutions
//                    shown; the ship on trial, (Nk, PB) at each speed; MCR,
//                    CSR on the engine curve and the trial point at CSR; the
//                    engine's limits: its speed limit, the MCR power, the
//                    110 % overload (from the engine's curve) up to the speed
//                    limit, and the constant torque P = MCR n / rpm up to MCR.
//
// The revolutions shown run from 0.95 of the least of rpm and the ship's
// Nk to 1.05 of the greatest (the speed limit among them); the powers from
// 1/1.1 of the least value drawn to 1.1 times the greatest, so that every
// line stays in the frame.

#include <vector>

#include "calculation/speed_result.h"
#include "match/engine_match.h"

namespace zevivad {

struct EngineFigures {
  struct Curve {
    std::vector<double> x, y;
  };
  struct Point {
    double x = 0, y = 0;
  };
  struct Extent {
    double low = 0, high = 0;
  };
  // Speed and power: x V (kn), y P (kW).
  Curve trial, service;  // PB, PBs at the deck's speeds
  double mcr = 0, csr = 0;
  Point trialMcr, trialCsr, serviceCsr;  // the match's speeds, (V, PB); the service at CSR
  Extent speeds;                         // the deck's first and last speed
  // Load diagram: x n (1/min), y P (kW).
  Curve engineCurve, lightCurve, ship;
  Curve speedLimit, mcrLimit, overload, torque;  // the engine's limits
  Point mcrPoint, csrPoint, trialAtCsr;
  Extent revolutions, power;
};

// The figures of the match; speeds: the deck's, in the range's order.
EngineFigures engineFigures(const EngineSettings& engine, const EngineMatch& match,
                            const std::vector<SpeedResult>& speeds);

// The most speeds the figures draw the ship's curves at.
inline constexpr int kFigureSpeeds = 2000;

// The results of the deck's speeds, as the match's figures take them: each
// of a range of at most kFigureSpeeds, else as many evenly over the range.
std::vector<SpeedResult> rangeResults(const Calculation& calculation, const SpeedRange& range);

}  // namespace zevivad
