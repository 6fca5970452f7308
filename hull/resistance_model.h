#pragma once
// The calm-water resistance at one speed: Froude number, ITTC-1957
// friction, form, appendages and bow thruster, correlation allowance, bulb
// and transom pressure, the wave resistance in three Froude-number regimes
// (low-speed formula up to Fn 0.4, a straight line between the anchor values
// at 0.4 and 0.55, high-speed formula above), and the total.

#include "hull/hull_form.h"
#include "deck/input_deck.h"

namespace zevivad {

struct ResistanceAtSpeed {
  double Fn = 0;
  double CF = 0;
  double CPV = 0;
  double CAPP = 0;
  double CA = 0;
  double CPB = 0;
  double CPT = 0;
  double CW = 0;
  double CT = 0;
  double CV = 0;  // viscous coefficient CF + CPV + CA, for the wake

  // Working values of the speed, kept for whoever wants to follow the
  // chain; 0 where their formula does not apply.
  double Re = 0;   // Reynolds number
  double PB = 0;   // bulb emergence measure
  double Fni = 0;  // Froude number of the bulb's immersion
  double FnT = 0;  // Froude number of the transom's immersion
  double c6 = 0;   // transom coefficient
  double m4 = 0;   // wave-resistance exponent term at Fn
  double RW = 0;   // wave resistance, kN
};

// How the correlation allowance CA is had: decided once, when the model is
// made, and the same at every speed.
enum class AllowanceOrigin {
  Given,         // the deck's CA, above 0
  ComputedOnce,  // computed from the hull: a positive value, used at every speed
  EachSpeed,     // computed at each speed, where its formula faults as it must,
                 // or gives a value of 0 or less
};

// The resistance of one hull at any speed: the values it needs of the hull
// and the deck, the wave-resistance anchors at Fn 0.4 and 0.55 and the
// correlation allowance, all settled when it is made.
// The wave-resistance regime of a Froude number: the low-speed formula up
// to Fn 0.4, a straight line between the anchors up to 0.55, the high-speed
// formula above.
enum class WaveRegime { Low, Interpolated, High };
WaveRegime waveRegimeOf(double Fn);

class ResistanceModel {
 public:
  ResistanceModel() = default;
  // Computes the anchor values RW040 and RW055 (where their faults end the
  // run) and settles the correlation allowance: the deck's CA when above
  // 0; otherwise the computed one, tried with the faults masked, which is
  // kept when it computes without a fault to a value above 0 and else
  // computed again at each speed.
  ResistanceModel(const HullForm& hull, const InputDeck& deck);

  // One speed Vms > 0 in m/s.
  ResistanceAtSpeed evaluate(double Vms) const;

  double RW040() const { return RW040_; }
  double RW055() const { return RW055_; }
  AllowanceOrigin allowanceOrigin() const { return allowanceOrigin_; }
  // The allowance used at every speed; for EachSpeed, what it computes to
  // when it does not fault.
  double CA() const { return CA_; }

  // The wave resistance formulas (kN), with m4 given.
  double m4(double Fn) const;
  double RWlow(double Fn, double m4) const;
  double RWhigh(double Fn, double m4) const;

 private:
  // The allowance of the hull's length, form and roughness.
  double computedCA() const;

  HullForm hull_;
  // The deck's values the resistance needs.
  double VOL_ = 0, rho_ = 0, nu_ = 0, ks_ = 0;
  double B_ = 0, TF_ = 0, AM_ = 0, AT_ = 0, ABT_ = 0;
  double dTH_ = 0, CBTO_ = 0;
  double RW040_ = 0;
  double RW055_ = 0;
  AllowanceOrigin allowanceOrigin_ = AllowanceOrigin::Given;
  double CA_ = 0;
};

}  // namespace zevivad
