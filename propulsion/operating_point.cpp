#include "propulsion/operating_point.h"

#include "numeric/single_precision.h"

namespace zevivad {

void solveOperatingPoint(const SpeedInputs& in, const InputDeck& deck, const OpenWaterFits& fits,
                         const ScaleCorrection& correction, SpeedResult& r) {
  const double t = in.t, w = in.w, D = deck.D;
  r.etaH = (1.0 - t) / (1.0 - w);
  if (deck.IJ == 1) return;

  // KT/J² of one propeller: the resistance over (1 - t), shared by the Np
  // propellers, over rho D² (1 - w)² Vms² (rho and Vms cancel).
  const double KTJ2 = ((((in.S / (D * D)) / (1.0 - t)) / ((1.0 - w) * (1.0 - w))) / deck.Np) * in.CT / 2.0;
  const int M = fits.coefficientCount;
  r.J = evalPolynomial(fits.jOfKTJ2, M, KTJ2);
  const double KTm = evalPolynomial(fits.ktOfJ, M, r.J);
  const double KQm = evalPolynomial(fits.kqOfJ, M, r.J);
  r.KT = KTm + correction.deltaKT;
  r.KQ = KQm + correction.deltaKQ;
  r.etaO = (((r.J * r.KT) / r.KQ) / 2.0) / pi3_1416;
  r.etaD = (r.etaO * r.etaH) * in.etaR;
}

void computePowers(const SpeedInputs& in, const InputDeck& deck, SpeedResult& r) {
  const double Vms = in.Vms;
  if (deck.IJ != 1) r.N = ((((1.0 - in.w) * Vms) * 60.0) / r.J) / deck.D;
  r.RT = ((((Vms * Vms) * deck.rho) * in.S) * in.CT) * 0.5;
  r.PE = r.RT * Vms;
  if (deck.IJ != 1) r.PD = ((r.PE / r.etaH) / r.etaO) / in.etaR;
}

}  // namespace zevivad
