#pragma once
// The propeller's operating point at one speed and the powers: hull
// efficiency, the thrust loading KT/J² the hull demands of each propeller,
// the advance ratio read from the fitted J(KT/J²), the full-scale KT and KQ
// there, the efficiencies, the revolutions, the total resistance and the
// effective and delivered power. With a single-point diagram only etaH, RT
// and PE are formed; the other values stay 0.

#include "deck/input_deck.h"
#include "propulsion/open_water_fits.h"
#include "propulsion/scale_correction.h"

namespace zevivad {

struct SpeedInputs {
  double Vms = 0;   // m/s
  double CT = 0;
  double w = 0;
  double t = 0;
  double etaR = 0;
  double S = 0;     // wetted surface as used
};

struct OperatingPoint {
  double etaH = 0;  // hull efficiency
  double KTJ2 = 0;  // thrust loading KT/J² of one propeller
  double J = 0;     // advance ratio
  double KTm = 0;   // model KT and KQ of the fitted diagram at J
  double KQm = 0;
  double KT = 0;    // full scale
  double KQ = 0;
  double etaO = 0;  // open-water efficiency
  double etaD = 0;  // propulsive efficiency
};

struct Powers {
  double N = 0;   // revolutions, 1/min
  double RT = 0;  // total resistance, kN
  double PE = 0;  // effective power, kW
  double PD = 0;  // delivered power, kW
};

// The fitted open-water diagram at an advance ratio J: the model values of
// the polynomials and the full-scale values after the scale correction.
struct OpenWaterPoint {
  double KTm = 0;
  double KQm = 0;
  double KT = 0;
  double KQ = 0;
  double etaO = 0;  // of the full-scale KT and KQ
};

OpenWaterPoint openWaterAt(const OpenWaterFits& fits, const ScaleCorrection& correction, double J);

// etaH and, when IJ != 1, the thrust loading, J, KT, KQ, etaO and etaD.
OperatingPoint solveOperatingPoint(const SpeedInputs& in, const InputDeck& deck, const OpenWaterFits& fits,
                                   const ScaleCorrection& correction);

// A resistance coefficient C of the speed Vms as a force in kN,
// C x 1/2 rho Vms² S, formed as the total resistance RT is.
double resistanceForce(double C, double Vms, double rho, double S);

// RT and PE and, when IJ != 1, N and PD.
Powers computePowers(const SpeedInputs& in, const InputDeck& deck, const OperatingPoint& point);

}  // namespace zevivad
