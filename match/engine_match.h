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
//   the engine's limits: its speed limit (SL % of the rpm at MCR, 105 by
//   default), MCR, the overload of 110 % MCR, and the constant torque
//   through MCR, P = MCR n / rpm.
//
// Each speed is where the power is reached between the range's first and
// last speed, bisected to 1e-6 kn (at most 200 halvings, however long the
// range). A fault of the method at a speed ends the process as zevivad
// ends.

#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "calculation/calculation.h"
#include "deck/speed_range.h"
#include "numeric/elementary_functions.h"

namespace zevivad {

struct EngineSettings {
  double mcr = 0;            // kW
  double rpm = 0;            // 1/min
  double seaMargin = 15;     // %
  double engineMargin = 10;  // %
  double lightRunning = 5;   // %, the target
  double shaftEfficiency = 0.99;
  double speedLimit = 105;   // % of rpm, the engine's highest revolutions

  double csr() const { return (1.0 - engineMargin / 100.0) * mcr; }
  // The revolutions of the engine's propeller curve through MCR at CSR's
  // power: rpm (CSR/MCR)^(1/3).
  double curveRevolutionsAtCsr() const { return rpm * math::correctly_rounded::cbrt(csr() / mcr); }
  double speedLimitRevolutions() const { return rpm * speedLimit / 100.0; }
};

// The one rule of a light-running margin that meets its target (%): the
// match's warning and the propeller design for a margin both ask it.
inline bool meetsLightRunning(double achieved, double target) { return achieved >= target; }

// The overload an engine takes above MCR, as a factor of it.
inline constexpr double kOverload = 1.1;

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
  MatchedSpeed service;     // PBs = CSR: the calm-water PB and Nk at the service speed
  double serviceRevolutions = 0;  // in service, at CSR on the engine's curve through MCR
  double lightRunning = 0;  // achieved, %
  std::vector<std::string> warnings;
};

// The match, or the message of a power the range does not reach:
// "PB = 90000 kW lies above the range's 5763 to 28675 kW (14 to 22 kn)".
std::variant<EngineMatch, std::string> matchEngine(const Calculation& calculation, const SpeedRange& range,
                                                   const EngineSettings& engine);

// An engine to start from for a deck that names none, as a designer
// sizes one: the service speed in the middle of the deck's range, CSR the
// service power there (PB with the sea margin), MCR = CSR / (1 - EM/100),
// and the revolutions at MCR that leave the light-running margin's target
// on trial at CSR; MCR to 10 kW and the revolutions to 0.1 1/min, the
// margins the defaults. Nothing for a one-point diagram or a range that
// does not reach the trial at CSR.
std::optional<EngineSettings> suggestedEngine(const Calculation& calculation, const SpeedRange& range);

// The trial speed alone where PB reaches the power (kW), found as the
// match finds its speeds, or the message of a power the range does not
// reach.
std::variant<MatchedSpeed, std::string> trialSpeedAt(const Calculation& calculation, const SpeedRange& range,
                                                     const EngineSettings& engine, double power);

}  // namespace zevivad
