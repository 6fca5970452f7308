// Open-water fits, scale correction, propulsion factors, operating point and
// cavitation: the worked examples and the branch boundaries.

#include <gtest/gtest.h>

#include <cmath>

#include "hull/hull_form.h"
#include "numeric/single_precision.h"
#include "propulsion/cavitation.h"
#include "propulsion/open_water_fits.h"
#include "propulsion/operating_point.h"
#include "propulsion/propulsion_factors.h"
#include "propulsion/scale_correction.h"
#include "tests/fixtures/container_ship.h"

namespace zevivad {
namespace {

double relative(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

// ---- open-water fits -------------------------------------------------------

// A 4-bladed propeller of P/D 0.8, 11 points read to three decimals.
InputDeck diagram() {
  InputDeck d;
  d.IJ = 11;
  d.fitDegree = 4;
  const double J[] = {0.10, 0.20, 0.30, 0.40, 0.50, 0.55, 0.60, 0.65, 0.70, 0.80, 0.85};
  const double KT[] = {0.303, 0.275, 0.242, 0.212, 0.176, 0.157, 0.137, 0.117, 0.095, 0.052, 0.032};
  const double KQ10[] = {0.375, 0.351, 0.325, 0.297, 0.264, 0.248, 0.231, 0.213, 0.195, 0.162, 0.142};
  for (int i = 0; i < 11; ++i) {
    d.Jo[i] = J[i];
    d.KTm[i] = KT[i];
    d.KQm10[i] = KQ10[i];
  }
  return d;
}

TEST(OpenWaterFits, RealisticDiagramLiesWithinTheScatter) {
  InputDeck d = diagram();
  OpenWaterFits fits;
  ASSERT_EQ(fitOpenWaterDiagram(d, fits), 0);
  EXPECT_EQ(fits.coefficientCount, 5);
  EXPECT_EQ(d.KQm10[0], 0.375 / 10.0);  // divided in place: KQ itself from now on
  for (int i = 0; i < d.IJ; ++i) {
    EXPECT_NEAR(evalPolynomial(fits.ktOfJ, 5, d.Jo[i]), d.KTm[i], 0.003) << i;
    EXPECT_NEAR(evalPolynomial(fits.kqOfJ, 5, d.Jo[i]), d.KQm10[i], 0.0003) << i;
    const double KTJ2 = d.KTm[i] / (d.Jo[i] * d.Jo[i]);
    EXPECT_NEAR(evalPolynomial(fits.jOfKTJ2, 5, KTJ2), d.Jo[i], 0.06) << i;
  }
  // Coefficients beyond M stay 0.
  EXPECT_EQ(fits.ktOfJ[5], 0.0);

  const OpenWaterRow row = openWaterRow(d, fits, 5);
  EXPECT_EQ(row.Jo, 0.5);
  EXPECT_EQ(row.KQm10, 0.264 / 10.0 * 10.0);
  EXPECT_EQ(row.etaO, 0.5 * 0.176 / (0.264 / 10.0) / 2.0 / sp(3.1416f));
  EXPECT_NEAR(row.etaO, 0.531, 0.0005);
}

TEST(OpenWaterFits, DegreeAboveThePointsInterpolates) {
  InputDeck d = diagram();
  d.IJ = 4;
  d.fitDegree = 3;  // completed from 6 with four points
  OpenWaterFits fits;
  ASSERT_EQ(fitOpenWaterDiagram(d, fits), 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(evalPolynomial(fits.ktOfJ, 4, d.Jo[i]), d.KTm[i], 1e-12);
}

TEST(OpenWaterFits, HighestDegreeADeckCanAskFor) {
  InputDeck d = diagram();
  d.IJ = 13;
  d.Jo[11] = 0.9;
  d.KTm[11] = 0.012;
  d.KQm10[11] = 0.121;
  d.Jo[12] = 0.95;
  d.KTm[12] = 0.001;
  d.KQm10[12] = 0.101;
  d.fitDegree = 12;
  // The normal equations of degree 12 are far too ill-conditioned to
  // interpolate; what matters is that the storage takes them and the fit
  // is made with every coefficient.
  OpenWaterFits fits;
  ASSERT_EQ(fitOpenWaterDiagram(d, fits), 0);
  EXPECT_EQ(fits.coefficientCount, 13);
  for (int i = 0; i < 13; ++i) {
    EXPECT_TRUE(std::isfinite(fits.kqOfJ[i])) << i;
    EXPECT_NE(fits.ktOfJ[i], 0.0) << i;
  }
}

TEST(OpenWaterFits, FirstAndLastAdvanceRatioEqualFails) {
  InputDeck d = diagram();
  d.IJ = 3;
  d.fitDegree = 2;
  d.Jo[2] = d.Jo[0];
  OpenWaterFits fits;
  EXPECT_EQ(fitOpenWaterDiagram(d, fits), 6);  // fit 2 (fit 1 passes: KT differ)
  EXPECT_EQ(fits.ktOfJ[0], 0.0);
  EXPECT_NE(fits.jOfKTJ2[0], 0.0);

  InputDeck same = diagram();
  same.IJ = 3;
  same.fitDegree = 2;
  same.Jo[2] = same.Jo[0];
  same.KTm[2] = same.KTm[0];
  OpenWaterFits none;
  EXPECT_EQ(fitOpenWaterDiagram(same, none), 6);  // fit 1 already
  EXPECT_EQ(none.jOfKTJ2[0], 0.0);
}

TEST(OpenWaterFits, EvalPolynomialTakesEveryPowerWithTheRealPowerFunction) {
  std::array<double, kMaxCoefficients> c{};
  c[0] = 2.0;
  c[1] = -1.0;
  c[2] = 0.5;
  EXPECT_EQ(evalPolynomial(c, 3, 0.0), 2.0);  // 0^0 = 1
  EXPECT_EQ(evalPolynomial(c, 3, 2.0), 2.0 - 2.0 + 2.0);
  EXPECT_EQ(evalPolynomial(c, 3, -2.0), 2.0 + 2.0 + 2.0);  // a negative J, whole exponents
  EXPECT_EQ(evalPolynomial(c, 0, 5.0), 0.0);
}

// ---- scale correction --------------------------------------------------------

TEST(ScaleCorrection, WorkedExample) {
  InputDeck d;
  d.AEA0 = 0.6;
  d.D = 5;
  d.Z = 4;
  d.P = 5;
  d.kprop = sp(0.03f) / 1000.0;
  completeBladeSection(d);
  EXPECT_LT(relative(d.c075, 1.55), 0.005);
  EXPECT_LT(relative(d.tc075, 0.0434), 0.005);
  EXPECT_NEAR(std::log10(d.c075 / d.kprop), 4.71, 0.005);
  const ScaleCorrection s = computeScaleCorrection(d);
  EXPECT_LT(relative(s.deltaCD, 7.83e-5), 0.005);
  EXPECT_LT(relative(s.deltaKT, 2.92e-5), 0.005);
  EXPECT_LT(relative(s.deltaKQ, -2.43e-5), 0.005);
  // To the last bit, as worked apart in the method's binary32 constants.
  EXPECT_EQ(d.c075, 1.5547499656677246);
  EXPECT_EQ(d.tc075, 0.04341534217168929);
}

TEST(ScaleCorrection, GivenSectionDataAndRoughness) {
  InputDeck d;
  d.AEA0 = 0.6;
  d.D = 5;
  d.Z = 4;
  d.P = 5;
  d.c075 = 1.8;  // given chord, thickness ratio estimated from it
  d.tc075 = -0.1;
  completeBladeSection(d);
  EXPECT_EQ(d.c075, 1.8);
  EXPECT_EQ(d.tc075, 0.037500000972714685);

  d.kprop = 0.00003;
  const ScaleCorrection smooth = computeScaleCorrection(d);
  d.kprop = 0.0003;
  const ScaleCorrection rough = computeScaleCorrection(d);
  EXPECT_LT(rough.deltaCD, 0.0);  // A beyond 0.003605
  EXPECT_LT(rough.deltaKT, smooth.deltaKT);
  EXPECT_GT(rough.deltaKQ, smooth.deltaKQ);
}

// ---- propulsion factors ------------------------------------------------------

InputDeck container() {
  InputDeck d = fixtures::containerShip();
  d.iE = 17;
  d.S = 7700;
  return d;
}

TEST(PropulsionFactors, SingleAndTwinScrewSwitchAboveOneAndAHalf) {
  InputDeck d = container();
  const HullForm h = deriveFormQuantities(d);
  for (double Np : {1.0, 1.5}) {
    d.Np = Np;
    PropulsionFactors f = settlePropulsionFactors(h, d);
    EXPECT_FALSE(f.twin) << Np;
    EXPECT_EQ(f.etaR, 0.9975382465957835);  // the single-screw formula
  }
  d.Np = 2;
  PropulsionFactors twin = settlePropulsionFactors(h, d);
  EXPECT_TRUE(twin.twin);
  EXPECT_EQ(twin.t, 0.14802516950786143);
  EXPECT_EQ(twin.etaR, 0.9973315850008789);
  EXPECT_EQ(wakeFraction(twin, h, d, 0.002), 0.13703065911078371);
  EXPECT_EQ(twin.c8, 0.0);  // no single-screw coefficient is formed

  // A twin-screw ship needs no aft draught: nothing divides by it.
  d.TA = 0;
  d.TF = 20;
  const HullForm noAft = deriveFormQuantities(d);
  PropulsionFactors f = settlePropulsionFactors(noAft, d);
  EXPECT_TRUE(std::isfinite(wakeFraction(f, noAft, d, 0.002)));
}

TEST(PropulsionFactors, SingleScrewWakeCoefficientBranches) {
  InputDeck d = container();
  HullForm h = deriveFormQuantities(d);
  const double L = 205;

  // B / TA = 5 takes the second c8 formula, just below 5 the first.
  d.TA = 6.4;
  ASSERT_EQ(d.B / d.TA, 5.0);
  EXPECT_EQ(settlePropulsionFactors(h, d).c8, h.S * (7.0 * 32.0 / 6.4 - 25.0) / (L * 6.0 * (32.0 / 6.4 - 3.0)));
  d.TA = 6.41;
  EXPECT_EQ(settlePropulsionFactors(h, d).c8, 32.0 * h.S / (L * 6.0 * 6.41));

  // c9: c8 itself up to 28, and the second formula gives 28 there too.
  d = container();
  d.D = 32.0 * h.S / (L * 28.0 * 10.0);
  PropulsionFactors f = settlePropulsionFactors(h, d);
  EXPECT_NEAR(f.c8, 28.0, 1e-12);
  EXPECT_NEAR(f.c9, 28.0, 1e-12);
  EXPECT_NEAR(32.0 - 16.0 / (28.0 - 24.0), 28.0, 0.0);
  d.D = 32.0 * h.S / (L * 40.0 * 10.0);  // c8 = 40
  EXPECT_NEAR(settlePropulsionFactors(h, d).c9, 32.0 - 16.0 / (40.0 - 24.0), 1e-12);

  // c11: TA / D = 2 takes the cubic, which lies just below 2.
  d = container();
  d.D = 5;
  f = settlePropulsionFactors(h, d);
  EXPECT_EQ(f.c11, 1.9999994039535522);
  EXPECT_LT(f.c11, 2.0);
  d.D = 5.01;
  EXPECT_EQ(settlePropulsionFactors(h, d).c11, 10.0 / 5.01);

  // c19: CP = 0.7 in double lies above 0.699999988079071.
  h.CP = 0.7;
  f = settlePropulsionFactors(h, d);
  EXPECT_EQ(f.c19, 0.050138795182332);  // the formula for CP above 0.7
  h.CP = 0.6999;
  f = settlePropulsionFactors(h, d);
  EXPECT_EQ(f.c19, -0.008829847709807825);

  // A CB of 0.95 divides by zero only in the branch that is not taken.
  h.CP = 0.75;
  h.CB = 0.95;
  EXPECT_TRUE(std::isfinite(settlePropulsionFactors(h, d).c19));

  // Cstern = 0: c20 = 1 and no stern term in t.
  d.Cstern = 0;
  f = settlePropulsionFactors(h, d);
  EXPECT_EQ(f.c20, 1.0);
}

TEST(PropulsionFactors, BreadthOverDraughtThreeIsOnlyInTheOtherBranch) {
  InputDeck d = container();
  d.TA = 32.0 / 3.0;  // B / TA = 3: the second c8 formula would divide by zero
  d.TF = 32.0 / 3.0;
  const HullForm h = deriveFormQuantities(d);
  EXPECT_TRUE(std::isfinite(settlePropulsionFactors(h, d).c8));
}

// ---- operating point and powers ----------------------------------------------

struct Fitted {
  InputDeck deck = diagram();
  OpenWaterFits fits;
  Fitted() {
    deck.D = 6;
    deck.Np = 1;
    deck.rho = 1.025;
    fitOpenWaterDiagram(deck, fits);
  }
};

// The values worked out apart, by tools/reference_model.py's fits of the
// same diagram and its formulas in their stated order: any other order of
// the operations, a fused multiply-add or another polynomial would change
// their last bits.
TEST(OperatingPoint, ValuesOfTheFormulasInTheirStatedOrder) {
  Fitted f;
  ScaleCorrection c{1e-5, 3e-5, -2e-5};
  SpeedInputs in{8.0, 0.0025, 0.3, 0.2, 1.0, 7700.0};
  const OperatingPoint r = solveOperatingPoint(in, f.deck, f.fits, c);
  EXPECT_EQ(r.etaH, 0x1.2492492492493p+0);  // 1.142857142857143
  EXPECT_EQ(r.KTJ2, 0x1.5d34d34d34d35p-1);  // 0.6820436507936508
  EXPECT_EQ(r.J, 0x1.054fc3e32280dp-1);     // 0.5103741850628026
  EXPECT_EQ(r.KT, 0x1.608b9baa695f8p-3);    // 0.17214128125958417
  EXPECT_EQ(r.KQ, 0x1.ab6ce1485a16fp-6);    // 0.02608797073608698
  EXPECT_EQ(r.etaO, 0x1.126c9d3657cc2p-1);  // 0.5359849099003429
  EXPECT_EQ(r.etaD, 0x1.39a0b3abd20dep-1);  // 0.612554182743249
  const Powers p = computePowers(in, f.deck, r);
  EXPECT_EQ(p.N, 0x1.b6e4c7aa62649p+6);    // 109.72341791368048 1/min
  EXPECT_EQ(p.RT, 0x1.3bb3333333333p+9);   // 631.4 kN
  EXPECT_EQ(p.PE, 0x1.3bb3333333333p+12);  // 5051.2 kW
  EXPECT_EQ(p.PD, 0x1.01b1057b88f8fp+13);  // 8246.127677030656 kW
  EXPECT_NEAR(p.PD, p.PE / r.etaD, 1e-9 * p.PD);
}

TEST(OperatingPoint, TwinScrewsAreLighterLoaded) {
  Fitted single, twin;
  twin.deck.Np = 2;
  SpeedInputs in{8.0, 0.0025, 0.3, 0.2, 1.0, 7700.0};
  const OperatingPoint one = solveOperatingPoint(in, single.deck, single.fits, ScaleCorrection{});
  const OperatingPoint two = solveOperatingPoint(in, twin.deck, twin.fits, ScaleCorrection{});
  EXPECT_EQ(two.KTJ2, one.KTJ2 / 2.0);
  EXPECT_GT(two.J, one.J);  // J falls as KT/J² rises
  SpeedInputs heavier = in;
  heavier.CT = 0.003;
  const OperatingPoint loaded = solveOperatingPoint(heavier, single.deck, single.fits, ScaleCorrection{});
  EXPECT_LT(loaded.J, one.J);
  EXPECT_GT(computePowers(heavier, single.deck, loaded).N, computePowers(in, single.deck, one).N);
}

TEST(OperatingPoint, SinglePointDiagramFormsOnlyTheHullQuantities) {
  InputDeck d;
  d.IJ = 1;
  d.D = 6;
  d.Np = 1;
  d.rho = 1.025;
  SpeedInputs in{8.0, 0.0025, 0.3, 0.2, 1.0, 7700.0};
  const OperatingPoint r = solveOperatingPoint(in, d, OpenWaterFits{}, ScaleCorrection{});
  const Powers p = computePowers(in, d, r);
  EXPECT_GT(r.etaH, 1.0);
  EXPECT_GT(p.RT, 0.0);
  EXPECT_EQ(p.PE, p.RT * 8.0);
  EXPECT_EQ(r.J, 0.0);
  EXPECT_EQ(r.KT, 0.0);
  EXPECT_EQ(r.KQ, 0.0);
  EXPECT_EQ(r.etaO, 0.0);
  EXPECT_EQ(r.etaD, 0.0);
  EXPECT_EQ(p.N, 0.0);
  EXPECT_EQ(p.PD, 0.0);
}

// ---- cavitation ----------------------------------------------------------------

InputDeck cavitationDeck() {
  InputDeck d;
  d.TA = 8;
  d.hS = 3;
  d.rho = 1.025;
  d.p0 = 99.047;
  d.AEA0 = 0.8;
  d.Z = 4;
  d.IJ = 9;
  return d;
}

// The correction at the speed Vms for an operating point (w, KT, J).
CavitationCorrection corrected(double Vms, const InputDeck& d, double w, double KT, double J) {
  return applyCavitationCorrection(Vms, d, w, J, KT);
}

TEST(Cavitation, WorkedExample) {
  const InputDeck d = cavitationDeck();
  const CavitationCorrection r = corrected(10.0, d, 0.3, 0.2, 0.4);
  // By hand 5.95, 0.210 and 0.148; to the last bit as worked apart.
  EXPECT_EQ(r.sigma, 5.945488584526979);
  EXPECT_EQ(r.q, 0.21024344462675465);
  EXPECT_EQ(r.q0, 0.14774000253528358);
  EXPECT_NEAR(r.kn, 1.05, 0.005);
  EXPECT_NEAR(r.kp, 1.07, 0.005);
  EXPECT_NEAR((r.kp - 1.0) / (r.kn - 1.0), 1.47, 0.01);
}

TEST(Cavitation, RangeOfBladeAreaAndBladeNumber) {
  struct Case {
    double AEA0;
    double Z;
    bool corrected;
  };
  const Case cases[] = {
      {0.8, 3, false},   {0.8, 3.5, false}, {0.8, 4, true},   {0.8, 5, true},
      {0.8, 5.5, false}, {0.8, 6, false},   {0.749, 4, false}, {0.75, 4, true},
      {1.05, 4, true},   {1.051, 4, false},
  };
  for (const auto& c : cases) {
    InputDeck d = cavitationDeck();
    d.AEA0 = c.AEA0;
    d.Z = c.Z;
    const CavitationCorrection r = corrected(10.0, d, 0.3, 0.3, 0.4);  // heavily loaded
    EXPECT_EQ(r.kn > 1.0, c.corrected) << c.AEA0 << " " << c.Z;
    EXPECT_EQ(r.kp > 1.0, c.corrected) << c.AEA0 << " " << c.Z;
    if (!c.corrected) {
      EXPECT_EQ(r.kn, 1.0);
      EXPECT_EQ(r.kp, 1.0);
    }
  }
}

TEST(Cavitation, LoadingEqualToTheLimitIsNotCorrected) {
  // sigma = 1 (no hydrostatic head, p0 = 1, rho = 2, 1 m/s, no wake) and
  // J = 1, so q is KT itself.
  InputDeck d = cavitationDeck();
  d.TA = d.hS;
  d.rho = 2;
  d.p0 = 1;
  const double q0 = corrected(1.0, d, 0.0, 0.0, 1.0).q0;  // the limit does not depend on the loading
  const CavitationCorrection equal = corrected(1.0, d, 0.0, q0, 1.0);
  EXPECT_EQ(equal.kn, 1.0);
  EXPECT_EQ(equal.kp, 1.0);
  const CavitationCorrection above = corrected(1.0, d, 0.0, q0 + 1e-6, 1.0);
  EXPECT_GT(above.kn, 1.0);
  EXPECT_GT(above.kp, 1.0);
}

TEST(Cavitation, LightLoadingAndAShaftAboveTheDraught) {
  InputDeck d = cavitationDeck();
  const CavitationCorrection light = corrected(10.0, d, 0.3, 0.1, 0.6);
  EXPECT_EQ(light.kn, 1.0);
  EXPECT_EQ(light.kp, 1.0);

  d.hS = 30;  // a negative pressure term: q < 0 < q0
  d.p0 = 1;
  EXPECT_EQ(corrected(10.0, d, 0.3, 0.3, 0.4).kn, 1.0);

  // A faster speed raises q at the same KT and J.
  d = cavitationDeck();
  EXPECT_GT(corrected(12.0, d, 0.3, 0.2, 0.4).kn, corrected(10.0, d, 0.3, 0.2, 0.4).kn);
}

}  // namespace
}  // namespace zevivad
