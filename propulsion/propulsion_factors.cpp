/*
 * Computes wake fraction, thrust deduction and relative rotative efficiency by two sets of
 * formulas, one for a single propeller and one for more. settlePropulsionFactors makes the parts
 * that do not depend on CV. wakeFraction must get that result for the same hull and deck, and
 * brings in CV to give w.
 */
#include "propulsion/propulsion_factors.h"

#include "numeric/checked_math.h"
#include "numeric/single_precision.h"

namespace zevivad {

using math::pow;
using math::sqrt;

double correctedPrismatic(double CP, double lcb) { return sp(1.45f) * CP - sp(0.315f) - sp(0.0225f) * lcb; }
double thrustDeductionBase(double CP, double lcb) { return 1.0 - CP + sp(0.0225f) * lcb; }

PropulsionFactors settlePropulsionFactors(const HullForm& h, const InputDeck& d) {
  PropulsionFactors f;
  const double L = h.LWL;
  const double B = d.B, TA = d.TA, D = d.D;
  const double CB = h.CB, CM = h.CM, CP = h.CP, lcb = h.lcb;
  f.twin = d.Np > 1.5;

  if (!f.twin) {
    // The branches meet at B/TA = 5, where (35 - 25) / (5 - 3) is 5, the same factor as B / TA.
    if (B / TA < 5.0) f.c8 = B * h.S / (L * D * TA);
    else f.c8 = h.S * (7.0 * B / TA - 25.0) / (L * D * (B / TA - 3.0));

    // Both forms give 28 at c8 = 28, since 32 - 16 / 4 is 28; beyond it c9 rises towards 32.
    if (f.c8 <= 28.0) f.c9 = f.c8;
    else f.c9 = 32.0 - 16.0 / (f.c8 - 24.0);

    if (TA / D < 2.0) f.c11 = TA / D;
    else f.c11 = sp(0.0833333f) * pow(TA / D, 3.0) + sp(1.333333f);

    if (CP <= sp(0.7f)) f.c19 = sp(0.12997f) / (sp(0.95f) - CB) - sp(0.11056f) / (sp(0.95f) - CP);
    else f.c19 = sp(0.18567f) / (sp(1.3571f) - CM) - sp(0.71276f) + sp(0.38648f) * CP;

    f.c20 = 1.0 + sp(0.015f) * d.Cstern;
    f.CP1 = correctedPrismatic(CP, lcb);

    f.t = sp(0.25014f) * pow(B / L, sp(0.28956f)) * pow(sqrt(B * h.T) / D, sp(0.2624f)) /
              pow(thrustDeductionBase(CP, lcb), sp(0.01762f)) +
          sp(0.0015f) * d.Cstern;
    f.etaR = sp(0.9922f) - sp(0.05908f) * d.AEA0 + sp(0.07424f) * (CP - sp(0.0225f) * lcb);
  } else {
    f.t = sp(0.325f) * CB - sp(0.1885f) * D / sqrt(B * h.T);
    f.etaR = sp(0.9737f) + sp(0.111f) * (CP - sp(0.0225f) * lcb) - sp(0.06325f) * d.P / D;
  }
  return f;
}

double wakeFraction(const PropulsionFactors& f, const HullForm& h, const InputDeck& d, double CV) {
  const double L = h.LWL;
  // The c factors and CP1 are set for one propeller only, so just this branch reads them; CP1 must
  // be below 1 for the square root.
  if (!f.twin) {
    return f.c9 * f.c20 * CV * (L / d.TA) * (sp(0.050776f) + sp(0.93405f) * f.c11 * CV / (1.0 - f.CP1)) +
           sp(0.27915f) * f.c20 * sqrt(d.B / (L * (1.0 - f.CP1))) + f.c19 * f.c20;
  }
  return sp(0.3095f) * h.CB + 10.0 * CV * h.CB - sp(0.23f) * d.D / sqrt(d.B * h.T);
}

}  // namespace zevivad
