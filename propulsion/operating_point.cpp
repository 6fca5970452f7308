/*
 * Turns one speed's resistance coefficient and propulsion factors into a propeller operating point
 * and then into powers. solveOperatingPoint gets the thrust loading from the hull, reads J from
 * one polynomial and passes it to openWaterAt for KT, KQ and etaO. computePowers needs that same
 * point and deck, since it divides by J, etaH and etaO.
 */
#include "propulsion/operating_point.h"

#include "numeric/single_precision.h"

namespace zevivad {

OpenWaterPoint openWaterAt(const OpenWaterFits& fits, const ScaleCorrection& correction, double J) {
  OpenWaterPoint p;
  const int M = fits.coefficientCount;
  p.KTm = evalPolynomial(fits.ktOfJ, M, J);
  p.KQm = evalPolynomial(fits.kqOfJ, M, J);
  p.KT = p.KTm + correction.deltaKT;
  p.KQ = p.KQm + correction.deltaKQ;
  p.etaO = (((J * p.KT) / p.KQ) / 2.0) / pi3_1416;
  return p;
}

OperatingPoint solveOperatingPoint(const SpeedInputs& in, const InputDeck& deck, const OpenWaterFits& fits,
                                   const ScaleCorrection& correction) {
  OperatingPoint r;
  const double t = in.t, w = in.w, D = deck.D;
  r.etaH = (1.0 - t) / (1.0 - w);
  // The other fields stay 0, so computePowers must make the same IJ test before dividing by J or
  // etaO.
  if (deck.IJ == 1) return r;

  // KT/J² of one propeller: the resistance over (1 - t), shared by the Np
  // propellers, over rho D² (1 - w)² Vms² (rho and Vms cancel).
  r.KTJ2 = ((((in.S / (D * D)) / (1.0 - t)) / ((1.0 - w) * (1.0 - w))) / deck.Np) * in.CT / 2.0;
  r.J = evalPolynomial(fits.jOfKTJ2, fits.coefficientCount, r.KTJ2);
  const OpenWaterPoint diagram = openWaterAt(fits, correction, r.J);
  r.KTm = diagram.KTm;
  r.KQm = diagram.KQm;
  r.KT = diagram.KT;
  r.KQ = diagram.KQ;
  r.etaO = diagram.etaO;
  r.etaD = (r.etaO * r.etaH) * in.etaR;
  return r;
}

double resistanceForce(double C, double Vms, double rho, double S) {
  return ((((Vms * Vms) * rho) * S) * C) * 0.5;
}

Powers computePowers(const SpeedInputs& in, const InputDeck& deck, const OperatingPoint& point) {
  Powers p;
  const double Vms = in.Vms;
  // J = (1 - w) Vms / (n D) solved for n and taken per minute: w 0.3, Vms 8, J 0.7 and D 5 give
  // 96.
  if (deck.IJ != 1) p.N = ((((1.0 - in.w) * Vms) * 60.0) / point.J) / deck.D;
  p.RT = resistanceForce(in.CT, Vms, deck.rho, in.S);
  p.PE = p.RT * Vms;
  if (deck.IJ != 1) p.PD = ((p.PE / point.etaH) / point.etaO) / in.etaR;
  return p;
}

}  // namespace zevivad
