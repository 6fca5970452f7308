#pragma once
// The method, from a completed deck: the speed-independent phase once, then
// one speed at a time. The program, and every companion that must give the
// same numbers, computes through this and nothing else.
//
//   Calculation c(completedDeck);
//   if (auto failed = c.prepare()) ...            // the diagram cannot be fitted
//   SpeedResult r = c.evaluate(14.0 * knot).result;
//
// The phase runs in this order: the form quantities with the bulb limit and
// the estimates of S and iE; when IJ != 1 the blade section and the three
// open-water fits (a failed fit ends the phase and is returned); the hull
// coefficients; the propulsion factors; the scale correction (IJ != 1); the
// wave-resistance anchors of the resistance model and how its correlation
// allowance is had (given, computed once, or computed at each speed). The blade-section
// estimates and the fits' division of KQm10 by 10 change the calculation's
// own copy of the deck, which the report echoes.
//
// Faults of the arithmetic and of the mathematical functions are not
// returned: they end the process through the floating-point environment
// (numeric/floating_point.h), wherever they happen.

#include <cstdint>
#include <optional>

#include "calculation/speed_result.h"
#include "deck/input_deck.h"
#include "hull/hull_form.h"
#include "hull/resistance_model.h"
#include "propulsion/cavitation.h"
#include "propulsion/open_water_fits.h"
#include "propulsion/operating_point.h"
#include "propulsion/propulsion_factors.h"
#include "propulsion/scale_correction.h"

namespace zevivad {

// The status of the first open-water fit that failed (1 singular, 6 first
// and last abscissa within 1e-6).
struct FailedFit {
  std::int32_t status = 0;
};

// The console text for a failed fit, line-control blank first.
inline constexpr const char* kFailedFitMessage = " GRESKA U OPISU KT-KQ-JO DIJAGRAMA";

// One speed: the record and the working values behind it.
struct SpeedEvaluation {
  double Vms = 0;  // m/s
  ResistanceAtSpeed resistance;
  OperatingPoint point;
  CavitationCorrection cavitation;  // all 0 when IJ = 1
  Powers powers;
  SpeedResult result;
};

class Calculation;

// Told each step as soon as its values stand, for those who follow the
// chain (a fault ends the process right after the last step told).
class CalculationObserver {
 public:
  enum class PhaseStep { FormQuantities, BladeSection, Fits, HullCoefficients, PropulsionFactors,
                         ScaleCorrection, ResistanceModel };
  enum class SpeedStep { Resistance, Wake, OperatingPoint, Cavitation, Powers };
  virtual ~CalculationObserver() = default;
  virtual void phaseStep(PhaseStep, const Calculation&) {}
  virtual void speedStep(SpeedStep, const SpeedEvaluation&) {}
};

class Calculation {
 public:
  explicit Calculation(const InputDeck& completedDeck) : deck_(completedDeck) {}
  Calculation(const Calculation&) = delete;
  Calculation& operator=(const Calculation&) = delete;

  // The speed-independent phase; nothing, or the failed fit.
  std::optional<FailedFit> prepare(CalculationObserver* observer = nullptr);

  // One speed Vms > 0 in m/s, after a successful prepare: a function of the
  // prepared state and the speed alone, which it leaves as it was.
  SpeedEvaluation evaluate(double Vms, CalculationObserver* observer = nullptr) const;

  const InputDeck& deck() const { return deck_; }
  const HullForm& hull() const { return hull_; }
  const OpenWaterFits& fits() const { return fits_; }
  const ScaleCorrection& correction() const { return correction_; }
  const PropulsionFactors& factors() const { return factors_; }
  // After prepare.
  const ResistanceModel& resistanceModel() const { return *model_; }

 private:
  InputDeck deck_;
  HullForm hull_;
  OpenWaterFits fits_;
  ScaleCorrection correction_;
  PropulsionFactors factors_;
  std::optional<ResistanceModel> model_;
};

}  // namespace zevivad
