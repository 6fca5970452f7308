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

class ResistanceModel {
 public:
  // Computes the anchor values RW040 and RW055 and takes the deck's CA.
  ResistanceModel(const HullForm& hull, const InputDeck& deck);
  // Another model's values, anchors and allowance as they stand, on another
  // copy of the same hull and deck.
  ResistanceModel(const ResistanceModel& other, const HullForm& hull, const InputDeck& deck)
      : hull_(hull), deck_(deck), RW040_(other.RW040_), RW055_(other.RW055_), CA_(other.CA_) {}

  // One speed Vms > 0 in m/s. A deck CA of 0 or less is replaced by the
  // computed allowance the first time it is computed.
  ResistanceAtSpeed evaluate(double Vms);

  double RW040() const { return RW040_; }
  double RW055() const { return RW055_; }
  double CA() const { return CA_; }

  // The wave resistance formulas (kN), with m4 given.
  double m4(double Fn) const;
  double RWlow(double Fn, double m4) const;
  double RWhigh(double Fn, double m4) const;

 private:
  const HullForm& hull_;
  const InputDeck& deck_;
  double RW040_ = 0;
  double RW055_ = 0;
  double CA_ = 0;
};

}  // namespace zevivad
