#pragma once
// The engine match: the speeds a ship makes on its engine, found on the
// method itself (no interpolation between the deck's speeds).
//
//   MCR     the brake power of the propulsion engines at their maximum
//           continuous rating, kW, all engines together, at rpm 1/min
//   PB(V)   = PDk(V) / etaS, the trial brake power (calm water, clean hull)
//   PBs(V)  = (1 + SM/100) PB(V), the service power with the sea margin
//   CSR     = (1 - EM/100) MCR, the contract service rating
//   the engine's propeller curve through MCR: P = MCR (n / rpm)^3; the
//   propeller is light-running by LR when on trial at CSR it turns
//   (1 + LR/100) times that curve's revolutions at CSR.
//
// Each speed is the first crossing of the power in the range's order,
// bracketed between two of the deck's speeds and bisected to 1e-6 kn. A
// fault of the method at a speed ends the process as zevivad ends.

#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "calculation/calculation.h"
#include "deck/speed_range.h"

namespace zevivad {

struct EngineSettings {
  double mcr = 0;            // kW
  double rpm = 0;            // 1/min
  double seaMargin = 15;     // %
  double engineMargin = 10;  // %
  double lightRunning = 5;   // %, the target
  double shaftEfficiency = 0.99;

  double csr() const { return (1.0 - engineMargin / 100.0) * mcr; }
  // The revolutions of the engine's propeller curve through MCR at CSR's
  // power: rpm (CSR/MCR)^(1/3).
  double curveRevolutionsAtCsr() const { return rpm * std::cbrt(csr() / mcr); }
};

// Why the settings cannot match an engine: "--mcr takes kW above 0", ...;
// nothing when they can.
std::optional<std::string> engineSettingsMistake(const EngineSettings& engine);

struct MatchedSpeed {
  double knots = 0;
  double PB = 0;  // kW
  SpeedEvaluation speed;
};

struct EngineMatch {
  MatchedSpeed trialMcr;    // PB = MCR
  MatchedSpeed trialCsr;    // PB = CSR
  MatchedSpeed service;     // PBs = CSR
  double lightRunning = 0;  // achieved, %
  std::vector<std::string> warnings;
};

// The match, or the message of a power the range does not reach:
// "PB = 90000 kW lies above the range's 5763 to 28675 kW (14 to 22 kn)".
std::variant<EngineMatch, std::string> matchEngine(const Calculation& calculation, const SpeedRange& range,
                                                   const EngineSettings& engine);

// The trial speed alone where PB reaches the power (kW), found as the
// match finds its speeds, or the message of a power the range does not
// reach.
std::variant<MatchedSpeed, std::string> trialSpeedAt(const Calculation& calculation, const SpeedRange& range,
                                                     const EngineSettings& engine, double power);

}  // namespace zevivad
