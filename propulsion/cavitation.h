#pragma once
// Cavitation corrections of the delivered power and the revolutions: the
// thrust loading over the cavitation number at the shaft centre, against a
// limit set by the blade area ratio and the blade number. Propellers of 4
// or 5 blades with AE/A0 from 0.749 to 1.051 loaded beyond the limit get
// kn, kp > 1; all others 1.

#include "deck/input_deck.h"

namespace zevivad {

struct CavitationCorrection {
  double sigma = 0;  // cavitation number at the shaft centre
  double q = 0;      // full-scale thrust loading KT/J² over sigma
  double q0 = 0;     // the limit of q for this blade area and blade number
  double kn = 0;     // revolutions correction factor
  double kp = 0;     // delivered-power correction factor
};

// The static pressure at the shaft centre, (TA - hS) rho g + p0 (kN/m2), as
// the cavitation number has it: a deck that makes it 0 divides by 0.
double shaftCentrePressure(const InputDeck& deck);

// Whether the correction is made for the deck's propeller at all: 4 or 5
// blades (3.5 < Z < 5.5) and AE/A0 from 0.749 to 1.051.
bool inCavitationCorrectionRange(const InputDeck& deck);

// At the speed Vms (m/s), for the operating point's w, J and full-scale KT.
CavitationCorrection applyCavitationCorrection(double Vms, const InputDeck& deck, double w, double J,
                                               double KT);

}  // namespace zevivad
