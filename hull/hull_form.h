#pragma once
// The speed-independent hull quantities of the resistance method: form
// coefficients, centre of buoyancy, length of run, the estimates of the
// wetted surface and the half angle of entrance, the bulb-height limit, the
// appendage totals, the form factor and the coefficients c1 ... c17, m1, m3
// and lambda. L is the waterline length LWL in every formula (LPP only
// places the centre of buoyancy).

#include "deck/input_deck.h"

namespace zevivad {

struct HullForm {
  double LWL = 0;   // m
  double T = 0;     // mean draught, m
  double CB = 0;    // block coefficient
  double CM = 0;    // midship section coefficient
  double CP = 0;    // prismatic coefficient
  double CWP = 0;   // waterplane coefficient
  double lcb = 0;   // centre of buoyancy, % of L forward of 0.5 L
  double LR = 0;    // length of run, m
  double L3V = 0;   // L^3 / displacement volume
  double hB = 0;    // bulb centre height as used, m
  double S = 0;     // wetted surface as used, m2
  double iE = 0;    // half angle of entrance as used, degrees
  double SAPP = 0;  // total wetted area of the appendages, m2
  double k2eq = 0;  // equivalent appendage form factor minus one
  double k1 = 0;    // hull form factor minus one
  double c1 = 0, c2 = 0, c3 = 0, c4 = 0, c5 = 0, c7 = 0;
  double c14 = 0, c15 = 0, c16 = 0, c17 = 0;
  double m1 = 0, m3 = 0, lambda = 0;
};

// The form quantities, the bulb limit and the estimates: right after the
// deck is complete.
HullForm deriveFormQuantities(const InputDeck& deck);

// The appendage totals and the coefficients: in the speed-independent phase.
void deriveHullCoefficients(HullForm& hull, const InputDeck& deck);

}  // namespace zevivad
