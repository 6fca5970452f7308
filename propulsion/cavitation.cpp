/*
 * Derives the cavitation number at the shaft centre, compares the thrust loading with a limit from
 * the propeller's geometry, and raises kn and kp above 1 by the excess when the propeller is in
 * range.
 */
#include "propulsion/cavitation.h"

#include "numeric/checked_math.h"
#include "numeric/single_precision.h"

namespace zevivad {

double shaftCentrePressure(const InputDeck& d) { return (((d.TA - d.hS) * d.rho) * g) + d.p0; }

bool inCavitationCorrectionRange(const InputDeck& d) {
  return d.AEA0 >= sp(0.749f) && d.AEA0 <= sp(1.051f) && d.Z > 3.5 && d.Z < 5.5;
}

CavitationCorrection applyCavitationCorrection(double Vms, const InputDeck& d, double w, double J, double KT) {
  using math::pow;
  CavitationCorrection c;
  // Cavitation number: the static pressure at the shaft centre over the
  // dynamic pressure of the propeller inflow.
  double s = (shaftCentrePressure(d) * 2.0) / d.rho;
  s = s / (Vms * Vms);
  c.sigma = s / ((1.0 - w) * (1.0 - w));

  c.q = (KT / (J * J)) / c.sigma;
  // For AE/A0 0.8 and Z 4 this is 0.09552 - 0.00996 + 0.06218, about 0.1477.
  c.q0 = (d.AEA0 * sp(0.1194f) - d.Z * sp(0.00249f)) + sp(0.06218f);

  c.kn = 1.0;
  c.kp = 1.0;
  if (c.q > c.q0 && inCavitationCorrectionRange(d)) {
    // The test above keeps the base positive, as a fractional power of a negative number has no
    // real value.
    const double E = pow(c.q - c.q0, sp(1.2f));
    c.kn = ((E * pow(10.0 - d.Z, sp(-2.223f))) * pow(d.AEA0, sp(-1.746f))) * sp(46.4301f) + 1.0;
    c.kp = ((E * pow(10.0 - d.Z, sp(-1.4478f))) * pow(d.AEA0, sp(-2.2514f))) * sp(15.1845f) + 1.0;
  }
  return c;
}

}  // namespace zevivad
