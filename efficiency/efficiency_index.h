#pragma once
// The ship's energy efficiency indices, on the method itself: the attained
// EEDI (a new ship) and EEXI (an existing one), each against its required
// value, the engine power limit that meets the EEXI, the minimum propulsion
// power and the fuel at the service point.
//
//   attained = (P_ME CF_ME SFC_ME + P_AE CF_AE SFC_AE) / (Capacity fw Vref)
//              g CO2 per tonne-mile (every other correction factor 1)
//   P_ME     = 0.75 MCR; with a power limit (the EEXI) 0.83 MCR_lim where
//              that is at most 0.75 MCR
//   P_AE     = 0.025 MCR + 250 kW from MCR = 10,000 kW, 0.05 MCR below
//              (MCR_lim in place of MCR with a limit)
//   Vref     = the trial speed where PB = PDk / etaS equals P_ME, found as
//              zevivad-match finds its speeds (trialSpeedAt)
//   required = (1 - R/100) a b^-c, b the deadweight (the EEXI's bulk
//              carriers at most 279,000 t)
//
// A tanker of 310,000 t with MCR 27,400 kW: P_ME 20,550 kW, P_AE 935 kW,
// capacity 310,000 t; the EEDI's phase 3 required index is
// 0.7 * 1218.8 * 310000^-0.488.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "efficiency/regulation_table.h"
#include "match/engine_match.h"

namespace zevivad::efficiency {

struct EfficiencySettings {
  const ShipType* type = nullptr;
  double dwt = 0;                    // t
  double mcr = 0;                    // kW, all main engines
  std::optional<double> mcrLimit;    // kW, an engine power limit (the EEXI)
  int phase = kLatestPhase;          // the EEDI's
  std::optional<double> reduction;   // %, the EEDI's R in place of the table's
  const Fuel* fuel = nullptr;        // the main engines'
  const Fuel* auxiliaryFuel = nullptr;
  double sfc = kMainSfc;             // g/kWh
  double auxiliarySfc = kAuxiliarySfc;
  double shaftEfficiency = 0.99;
  double fw = 1.0;                   // the weather factor
  bool standardWeather = false;      // fw from the type's standard curve
  std::optional<EngineSettings> engine;  // with --rpm: the service point
  std::optional<double> fromKnots, toKnots;  // the search's range instead of the deck's
};

// The settings with the table's defaults for the fuels.
EfficiencySettings defaultSettings();

// A phase as a command line or a request gives it, as a number: the phase,
// or -1 (which settingsMistake refuses) for one that is no phase.
int phaseOf(double given);

// Why the settings cannot be computed: "--dwt takes the deadweight in t,
// above 0", "a tanker of 3000 t lies below the sizes the indices cover
// (from 4000 t)", ...; nothing when they can.
std::optional<std::string> settingsMistake(const EfficiencySettings& s);

struct Index {
  double vref = 0;      // kn
  double pME = 0;       // kW
  double pAE = 0;       // kW
  double capacity = 0;  // t
  double attained = 0;  // g CO2 / t nm
  std::optional<double> required;   // nothing where the index is not required
  std::optional<double> reduction;  // %
  bool meets = true;
  // (required - attained) / required, %: what is left below the line.
  std::optional<double> margin() const;
};

struct PowerLimit {
  double mcrLimit = 0;  // kW, the largest that meets the EEXI
  double vref = 0;      // kn, at 0.83 MCR_lim
  double attained = 0;  // the EEXI at it
  double cubeLaw = 0;   // kW, the cube law's estimate of MCR_lim
  bool atMinimumPower = false;  // the minimum propulsion power set it
};

struct MinimumPower {
  double line = 0;  // kW
  bool meets = true;
};

struct ServicePoint {
  double knots = 0;       // in service at CSR, with the sea margin
  double power = 0;       // kW, CSR
  double fuelPerDay = 0;  // t
  double co2PerDay = 0;   // t
  double co2PerNm = 0;    // kg per nautical mile
};

struct EfficiencyAnswer {
  double fw = 1;
  Index eedi;
  Index eexi;
  std::optional<PowerLimit> powerLimit;      // where the EEXI is not met
  std::optional<MinimumPower> minimumPower;  // for the types the line covers
  std::optional<ServicePoint> service;
  std::vector<std::string> notes;
};

// The answer, or the one-line message of a power the range does not reach
// (as zevivad-match says it).
std::variant<EfficiencyAnswer, std::string> efficiencyOf(const Calculation& calculation, const SpeedRange& deckRange,
                                                         const EfficiencySettings& settings);

// The formulas on their own.
double auxiliaryPower(double mcr);
double attainedIndex(const EfficiencySettings& s, double pME, double pAE, double vref);
double capacityOf(const ShipType& type, double dwt);
double referenceLine(const ShipType& type, double b);
// The cube law's MCR_lim: P_ME,lim = P_ME (required / attained)^1.5, over 0.83.
double cubeLawLimit(double pME, double attained, double required);
std::optional<double> minimumPropulsionPower(const ShipType& type, double dwt);

}  // namespace zevivad::efficiency
