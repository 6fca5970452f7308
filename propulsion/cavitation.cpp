#include "propulsion/cavitation.h"

#include "numeric/checked_math.h"
#include "numeric/single_precision.h"

namespace zevivad {

void applyCavitationCorrection(double Vms, const InputDeck& d, SpeedResult& r) {
  using math::pow;
  // Cavitation number: the static pressure at the shaft centre over the
  // dynamic pressure of the propeller inflow.
  double s = (((((d.TA - d.hS) * d.rho) * g) + d.p0) * 2.0) / d.rho;
  s = s / (Vms * Vms);
  const double sigma = s / ((1.0 - r.w) * (1.0 - r.w));

  const double q = (r.KT / (r.J * r.J)) / sigma;
  const double q0 = (d.AEA0 * sp(0.1194f) - d.Z * sp(0.00249f)) + sp(0.06218f);

  r.kn = 1.0;
  r.kp = 1.0;
  if (q > q0 && d.AEA0 >= sp(0.749f) && d.AEA0 <= sp(1.051f) && d.Z > 3.5 && d.Z < 5.5) {
    const double E = pow(q - q0, sp(1.2f));
    r.kn = ((E * pow(10.0 - d.Z, sp(-2.223f))) * pow(d.AEA0, sp(-1.746f))) * sp(46.4301f) + 1.0;
    r.kp = ((E * pow(10.0 - d.Z, sp(-1.4478f))) * pow(d.AEA0, sp(-2.2514f))) * sp(15.1845f) + 1.0;
  }
}

}  // namespace zevivad
