/*
 * Turns the deck's dimensions into the hull values the resistance formulas read, in two passes
 * over one HullForm. deriveFormQuantities creates it with the ratios, the capped bulb height and
 * the estimates. deriveHullCoefficients then fills in the appendage totals and coefficients,
 * reading T, CM, CP, L3V, LR, hB and iE from the first pass, so it must run second. The small
 * functions at the top hold the subexpressions that can leave their domain, so that a check
 * evaluates exactly what the formulas do.
 */
#include "hull/hull_form.h"

#include "numeric/checked_math.h"
#include "numeric/single_precision.h"

namespace zevivad {

double runDivisor(double CP) { return 4.0 * CP - 1.0; }
double entranceBase(double CP, double lcb) { return 1.0 - CP - sp(0.0225f) * lcb; }
double waterplaneBase(double CWP) { return 1.0 - CWP; }
double formFactorBase(double CP) { return 1.0 - CP; }
double entranceComplement(double iE) { return 90.0 - iE; }
double bulbDivisor(double ABT, double TF, double hB) { return sp(0.31f) * math::sqrt(ABT) + TF - hB; }
double slendernessBase(double L, double B) { return L / B - 2.0; }

HullForm deriveFormQuantities(const InputDeck& deck) {
  using math::exp;
  using math::pow;
  using math::sqrt;
  HullForm h;
  const double L = deck.LWL;
  const double B = deck.B;
  const double TF = deck.TF;
  const double VOL = deck.VOL;  // the displacement volume
  h.LWL = L;

  h.L3V = pow(L, 3.0) / VOL;
  h.T = (TF + deck.TA) * 0.5;
  const double T = h.T;
  h.CB = VOL / (L * B * T);
  h.CM = deck.AM / (B * T);
  // CP comes from the two ratios above, so the order matters. With L 100, B 20, T 5, VOL 6500 and
  // AM 98, CB is 0.65, CM 0.98 and CP about 0.663.
  h.CP = h.CB / h.CM;
  h.CWP = deck.AW / (L * B);
  const double CB = h.CB, CM = h.CM, CP = h.CP, CWP = h.CWP;

  // LCB is measured from the aft perpendicular; lcb is the distance forward
  // of the middle of the waterline in percent of L.
  h.lcb = ((0.5 - deck.LPP / L) + deck.LCB / L) * 100.0;
  const double lcb = h.lcb;
  h.LR = L * (1.0 - CP + sp(0.06f) * CP * lcb / runDivisor(CP));

  h.hB = deck.hB;
  // The cap keeps later divisors away from zero: for positive TF, TF - hB stays at least 0.4 TF
  // and TF - 1.5 hB at least 0.1 TF. With TF 5, a height of 3.5 becomes 3.0.
  if (h.hB > sp(0.6f) * TF) h.hB = sp(0.6f) * TF;

  h.S = deck.S;
  // The negated test also sends a NaN to the estimate; a positive S from the deck is kept as
  // given.
  if (!(h.S > 0.0)) {
    h.S = L * (2.0 * T + B) * sqrt(CM) *
              (sp(0.453f) + sp(0.4425f) * CB - sp(0.2862f) * CM - sp(0.003467f) * B / T +
               sp(0.3696f) * CWP) +
          sp(2.38f) * deck.ABT / CB;
  }

  h.iE = deck.iE;
  if (!(h.iE > 0.0)) {
    const double a = pow(entranceBase(CP, lcb), sp(0.6367f));
    const double b = pow(L / B, sp(0.80856f));
    const double c = pow(h.LR / B, sp(0.34574f));
    const double d = pow(waterplaneBase(CWP), sp(0.30484f));
    const double e = pow(100.0 / h.L3V, sp(0.16302f));
    // With a positive product the exponential lies between 0 and 1, so the estimate stays between
    // 1 and 90 degrees and entranceComplement is not negative.
    h.iE = 1.0 + 89.0 * exp(-(a * b * c * d * e));
  }
  return h;
}

void deriveHullCoefficients(HullForm& h, const InputDeck& deck) {
  using math::exp;
  using math::pow;
  using math::sqrt;
  const double L = h.LWL;
  const double B = deck.B;
  const double T = h.T;
  const double TF = deck.TF;
  const double ABT = deck.ABT;
  const double VOL = deck.VOL;
  const double CM = h.CM, CP = h.CP, L3V = h.L3V;

  // Appendages, accumulated in the order 1, 2, 3.
  const auto& SAPPi = deck.SAPPi;
  const auto& k2i = deck.k2i;
  h.SAPP = SAPPi[0] + SAPPi[1] + SAPPi[2];
  // Weights each area by its own factor: areas 10 and 20 with k2 0.5 and 0.2 give SK 39, hence
  // k2eq 39 / 30 - 1 = 0.3. The area threshold below avoids dividing by nearly nothing.
  const double SK = (1.0 + k2i[0]) * SAPPi[0] + (1.0 + k2i[1]) * SAPPi[1] + (1.0 + k2i[2]) * SAPPi[2];
  if (h.SAPP >= sp(0.001f)) h.k2eq = SK / h.SAPP - 1.0;
  else h.k2eq = 0.0;

  h.c14 = 1.0 + sp(0.011f) * deck.Cstern;
  h.k1 = sp(0.487118f) * h.c14 * pow(B / L, sp(1.06806f)) * pow(T / L, sp(0.46106f)) *
             pow(L / h.LR, sp(0.121563f)) * pow(L3V, sp(0.36486f)) * pow(formFactorBase(CP), sp(-0.604247f)) -
         sp(0.07f);

  // Without a bulb, ABT 0 makes c3 0 and c2 1, so the bulb leaves the wave resistance unchanged.
  h.c3 = sp(0.56f) * pow(ABT, 1.5) / (B * T * bulbDivisor(ABT, TF, h.hB));
  h.c2 = exp(sp(-1.89f) * sqrt(h.c3));

  if (TF / L <= sp(0.04f)) h.c4 = TF / L;
  else h.c4 = sp(0.04f);

  h.c5 = 1.0 - sp(0.8f) * deck.AT / (B * T * CM);

  // The branches meet at their limits: both sides give about 0.11 at B/L 0.11, and 0.5 - 0.0625 *
  // 4 = 0.25 at B/L 0.25.
  if (B / L < sp(0.11f)) h.c7 = sp(0.229577f) * pow(B / L, sp(0.33333f));
  else if (B / L <= 0.25) h.c7 = B / L;
  else h.c7 = 0.5 - 0.0625 * L / B;

  h.c1 = 2223105.0 * pow(h.c7, sp(3.78613f)) * pow(T / B, sp(1.07961f)) *
         pow(entranceComplement(h.iE), sp(-1.37565f));

  // The middle branch climbs from -1.69385, where the cube root of 512 is 8, to about 0 at
  // 1726.91.
  if (L3V <= 512.0) h.c15 = sp(-1.69385f);
  else if (L3V < sp(1726.91f)) h.c15 = sp(-1.69385f) + (pow(L3V, sp(0.33333f)) - 8.0) / sp(2.36f);
  else h.c15 = 0.0;

  if (CP <= sp(0.8f))
    h.c16 = (sp(8.07981f) - sp(13.8673f) * CP) * CP + sp(6.984388f) * pow(CP, 3.0);
  else
    h.c16 = sp(1.73014f) - sp(0.7067f) * CP;

  h.c17 = sp(6919.3f) * pow(CM, sp(-1.3346f)) * pow(VOL / pow(L, 3.0), sp(2.00977f)) *
          pow(slendernessBase(L, B), sp(1.40692f));

  if (L / B <= 12.0) h.lambda = sp(1.446f) * CP - sp(0.03f) * L / B;
  else h.lambda = sp(1.446f) * CP - sp(0.36f);

  // Needs c16, so it must follow the CP branches above.
  h.m1 = sp(0.0140407f) * L / T - sp(1.75254f) * pow(VOL, sp(0.333333f)) / L - sp(4.79323f) * B / L -
         h.c16;
  h.m3 = sp(-7.2035f) * pow(B / L, sp(0.326869f)) * pow(T / B, sp(0.605375f));
}

}  // namespace zevivad
