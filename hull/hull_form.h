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

// The parts of the formulas that a deck can carry outside their domain, as
// the formulas themselves compute them; the deck check asks these to say
// why a run will fault.
//   runDivisor(CP)            4 CP - 1, divisor in the length of run LR
//   entranceBase(CP, lcb)     1 - CP - 0.0225 lcb, a power's base in the estimate of iE
//   waterplaneBase(CWP)       1 - CWP, a power's base in the estimate of iE
//   formFactorBase(CP)        1 - CP, a power's base in the form factor 1 + k1
//   entranceComplement(iE)    90 - iE, a power's base in c1
//   bulbDivisor(ABT, TF, hB)  0.31 sqrt(ABT) + TF - hB, divisor in c3 (ABT >= 0)
//   slendernessBase(L, B)     L/B - 2, a power's base in c17
double runDivisor(double CP);
double entranceBase(double CP, double lcb);
double waterplaneBase(double CWP);
double formFactorBase(double CP);
double entranceComplement(double iE);
double bulbDivisor(double ABT, double TF, double hB);
double slendernessBase(double L, double B);

// The form quantities, the bulb limit and the estimates: right after the
// deck is complete.
HullForm deriveFormQuantities(const InputDeck& deck);

// The appendage totals and the coefficients: in the speed-independent phase.
void deriveHullCoefficients(HullForm& hull, const InputDeck& deck);

}  // namespace zevivad
