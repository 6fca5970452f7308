#pragma once
// The energy efficiency indices' facts, in one table: the reference lines,
// the EEDI's reduction by phase and the EEXI's by size, the minimum
// propulsion power lines, the fuels' carbon factors and the calculation
// guidelines' defaults.
//
// Source: MARPOL Annex VI, Regulation 21 and its tables (as consolidated in
// 2020); the guidelines on the calculation of the attained EEDI and EEXI
// (as reproduced in public calculators); MEPC.1/Circ.796 (the weather
// factor); MEPC.232(65) (the minimum propulsion power, assessment level 1);
// MEPC.364(79) (the carbon factors). Every value a user may need to change
// is an option of zevivad-efficiency.
//
//   shipType("tanker")->referenceA        -> 1218.80
//   eediReduction(tanker, 310000, 3)      -> 30
//   eediReduction(tanker, 12000, 3)       -> 15   (half-way up 4000-20000)
//   eexiReduction(container, 50000)       -> 30

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevivad::efficiency {

inline constexpr const char* kRegulationSource =
    "MARPOL Annex VI Regulation 21 (2020), the EEDI and EEXI calculation guidelines, MEPC.1/Circ.796, "
    "MEPC.232(65), MEPC.364(79)";

// A band of sizes (t DWT) from `from` up to `to` (the largest band has no
// end: `to` 0) where the reduction is `percent`, or grows linearly from 0
// at `from` to `percent` at `to` when `linear`.
struct ReductionBand {
  double from = 0;
  double to = 0;
  double percent = 0;
  bool linear = false;
};

// A minimum propulsion power line MCR >= a DWT + b, for DWT below `below`
// (0: every size).
struct MinimumPowerLine {
  double a = 0;
  double b = 0;
  double below = 0;
};

struct ShipType {
  const char* option;  // as --type takes it: "tanker"
  const char* name;    // "tanker", "container ship"
  double referenceA;   // the reference line a b^-c
  double referenceC;
  // The EEDI: the threshold size and the smaller band's start (0: none);
  // the reduction X of each phase 0 to 3 (a negative one: the phase does
  // not apply).
  double eediThreshold;
  double eediSmallest;
  double eediPhase[4];
  std::vector<ReductionBand> eexiBands;  // from the smallest size up
  std::vector<MinimumPowerLine> minimumPower;  // none: the type is not covered
  double capacityShare;    // the capacity as a share of DWT (container ships 0.7)
  double eexiLargestSize;  // the reference line's b at most this in the EEXI (0: no bound)
  // The standard weather factor fw = a ln(capacity) + b (a 0: none).
  double weatherA;
  double weatherB;
};

const std::vector<ShipType>& shipTypes();
// The type --type names, or nothing.
const ShipType* shipType(std::string_view option);
// "bulk, gas, tanker, ...": what --type takes.
std::string shipTypeOptions();

struct Fuel {
  const char* option;  // "hfo"
  const char* name;    // "heavy fuel oil"
  double carbonFactor;  // t CO2 per t fuel
};

const std::vector<Fuel>& fuels();
const Fuel* fuel(std::string_view option);
std::string fuelOptions();

// The guidelines' defaults.
inline constexpr double kMainEngineShare = 0.75;       // P_ME = 0.75 MCR
inline constexpr double kLimitedEngineShare = 0.83;    // P_ME = 0.83 MCR_lim
inline constexpr double kAuxiliaryShare = 0.025;       // P_AE = 0.025 MCR + 250 kW from 10,000 kW
inline constexpr double kAuxiliaryBase = 250.0;        // kW
inline constexpr double kAuxiliarySmallShare = 0.05;   // P_AE = 0.05 MCR below it
inline constexpr double kAuxiliaryThreshold = 10000.0;  // kW
inline constexpr double kMainSfc = 190.0;              // g/kWh
inline constexpr double kAuxiliarySfc = 215.0;         // g/kWh
inline constexpr const char* kMainFuel = "hfo";
inline constexpr const char* kAuxiliaryFuel = "mdo";
inline constexpr int kLatestPhase = 3;

// The EEDI's reduction X (%) for the size and phase, or nothing where the
// index is not required (below the smaller band, phase 0 of the smaller
// band, a phase that does not apply).
std::optional<double> eediReduction(const ShipType& type, double dwt, int phase);
// The EEXI's reduction Y (%), or nothing below the smallest band.
std::optional<double> eexiReduction(const ShipType& type, double dwt);
// The smallest size either index covers, t DWT.
double smallestCoveredSize(const ShipType& type);

}  // namespace zevivad::efficiency
