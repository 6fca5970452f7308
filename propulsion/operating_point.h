#pragma once
// The propeller's operating point at one speed and the powers: hull
// efficiency, the thrust loading KT/J² the hull demands of each propeller,
// the advance ratio read from the fitted J(KT/J²), the full-scale KT and KQ
// there, the efficiencies, the revolutions, the total resistance and the
// effective and delivered power. With a single-point diagram only etaH, RT
// and PE are formed; the other fields stay 0.

#include "propulsion/open_water_fits.h"
#include "propulsion/scale_correction.h"
#include "run/input_deck.h"
#include "run/speed_result.h"

namespace zevivad {

struct SpeedInputs {
  double Vms = 0;   // m/s
  double CT = 0;
  double w = 0;
  double t = 0;
  double etaR = 0;
  double S = 0;     // wetted surface as used
};

// Fills etaH and, when IJ != 1, J, KT, KQ, etaO and etaD.
void solveOperatingPoint(const SpeedInputs& in, const InputDeck& deck, const OpenWaterFits& fits,
                         const ScaleCorrection& correction, SpeedResult& result);

// Fills RT and PE and, when IJ != 1, N and PD.
void computePowers(const SpeedInputs& in, const InputDeck& deck, SpeedResult& result);

}  // namespace zevivad
