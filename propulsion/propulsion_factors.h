#pragma once
// Wake fraction w, thrust deduction t and relative rotative efficiency etaR,
// by the single-screw formulas or, for more than 1.5 propellers, the
// twin-screw ones. t and etaR are settled once per run; w is computed at
// every speed from the viscous coefficient CV of that speed.

#include "hull/hull_form.h"
#include "deck/input_deck.h"

namespace zevivad {

struct PropulsionFactors {
  bool twin = false;  // Np > 1.5
  // Coefficients of the single-screw wake (0 for a twin-screw ship).
  double c8 = 0, c9 = 0, c11 = 0, c19 = 0, c20 = 0, CP1 = 0;
  double t = 0;
  double etaR = 0;
};

// Parts of the single-screw formulas, as they compute them, for the deck
// check: CP1 = 1.45 CP - 0.315 - 0.0225 lcb (whose 1 - CP1 divides and
// lies under a root in the wake), and 1 - CP + 0.0225 lcb, a power's base
// in the thrust deduction.
double correctedPrismatic(double CP, double lcb);
double thrustDeductionBase(double CP, double lcb);

PropulsionFactors settlePropulsionFactors(const HullForm& hull, const InputDeck& deck);

double wakeFraction(const PropulsionFactors& factors, const HullForm& hull, const InputDeck& deck, double CV);

}  // namespace zevivad
