#include "calculation/calculation.h"

#include "numeric/floating_point.h"
#include "numeric/single_precision.h"

namespace zevivad {

using PhaseStep = CalculationObserver::PhaseStep;
using SpeedStep = CalculationObserver::SpeedStep;

// What an observer is told, and a failed fit, come after a check of the
// flags: where faults are found by them, an observer (the check's probe, the
// trace) hears of no step a trap would have stopped before.
std::optional<FailedFit> Calculation::prepare(CalculationObserver* observer) {
  auto told = [&](PhaseStep step) {
    checkFloatingPointFlags();
    if (observer != nullptr) observer->phaseStep(step, *this);
  };
  hull_ = deriveFormQuantities(deck_);
  told(PhaseStep::FormQuantities);
  if (deck_.IJ != 1) {
    completeBladeSection(deck_);
    told(PhaseStep::BladeSection);
    if (std::int32_t status = fitOpenWaterDiagram(deck_, fits_); status != 0) {
      checkFloatingPointFlags();
      return FailedFit{status};
    }
    told(PhaseStep::Fits);
  }
  deriveHullCoefficients(hull_, deck_);
  told(PhaseStep::HullCoefficients);
  factors_ = settlePropulsionFactors(hull_, deck_);
  told(PhaseStep::PropulsionFactors);
  if (deck_.IJ != 1) {
    correction_ = computeScaleCorrection(deck_);
    told(PhaseStep::ScaleCorrection);
  }
  model_.emplace(hull_, deck_);
  told(PhaseStep::ResistanceModel);
  return std::nullopt;
}

SpeedEvaluation Calculation::evaluate(double Vms, CalculationObserver* observer) const {
  auto told = [&](SpeedStep step, const SpeedEvaluation& e) {
    checkFloatingPointFlags();
    if (observer != nullptr) observer->speedStep(step, e);
  };
  SpeedEvaluation e;
  e.Vms = Vms;
  SpeedResult& r = e.result;

  const ResistanceAtSpeed& resistance = e.resistance = model_->evaluate(Vms);
  r.Fn = resistance.Fn;
  r.CF = resistance.CF;
  r.CPV = resistance.CPV;
  r.CAPP = resistance.CAPP;
  r.CA = resistance.CA;
  r.CPB = resistance.CPB;
  r.CPT = resistance.CPT;
  r.CW = resistance.CW;
  r.CT = resistance.CT;
  told(SpeedStep::Resistance, e);

  r.w = wakeFraction(factors_, hull_, deck_, resistance.CV);
  r.t = factors_.t;
  r.etaR = factors_.etaR;
  told(SpeedStep::Wake, e);

  const SpeedInputs inputs{Vms, r.CT, r.w, r.t, r.etaR, hull_.S};
  const OperatingPoint& point = e.point = solveOperatingPoint(inputs, deck_, fits_, correction_);
  r.etaH = point.etaH;
  r.J = point.J;
  r.KT = point.KT;
  r.KQ = point.KQ;
  r.etaO = point.etaO;
  r.etaD = point.etaD;
  told(SpeedStep::OperatingPoint, e);

  if (deck_.IJ != 1) {
    e.cavitation = applyCavitationCorrection(Vms, deck_, r.w, r.J, r.KT);
    r.kn = e.cavitation.kn;
    r.kp = e.cavitation.kp;
    told(SpeedStep::Cavitation, e);
  }

  const Powers& powers = e.powers = computePowers(inputs, deck_, point);
  r.N = powers.N;
  r.RT = powers.RT;
  r.PE = powers.PE;
  r.PD = powers.PD;

  r.V = Vms / knot;
  r.Nk = r.N * r.kn;
  r.PDk = r.PD * r.kp;
  told(SpeedStep::Powers, e);
  return e;
}

}  // namespace zevivad
