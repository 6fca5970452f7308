// Hull form and resistance: a realistic 205 m ship against values worked
// out apart from this code (the S estimate by hand: 205 x 52 x sqrt(0.98)
// x 0.72626 + 2.38 x 20 / 0.65 = 7737.3 m2; the rest with the separate
// calculation in tools/reference_model.py, in the same binary32 constants),
// and every threshold on its single-precision side.

#include <gtest/gtest.h>

#include <cmath>

#include "hull/hull_form.h"
#include "hull/resistance_model.h"
#include "numeric/single_precision.h"
#include "tests/fixtures/container_ship.h"

namespace zevivad {
namespace {

InputDeck ship() { return fixtures::containerShip(); }

HullForm hullOf(const InputDeck& d) {
  HullForm h = deriveFormQuantities(d);
  deriveHullCoefficients(h, d);
  return h;
}

TEST(HullForm, RealisticShip) {
  const HullForm h = hullOf(ship());
  EXPECT_EQ(h.T, 10.0);
  EXPECT_EQ(h.CB, 0.65);
  EXPECT_EQ(h.CM, 0.9800000000000001);
  EXPECT_EQ(h.CP, 0.6632653061224489);
  EXPECT_EQ(h.CWP, 0.75);
  EXPECT_EQ(h.lcb, -0.24390243902439046);
  EXPECT_EQ(h.LR, 67.82690856809914);
  EXPECT_EQ(h.L3V, 202.04326923076923);
  EXPECT_EQ(h.S, 7737.295233821862);
  EXPECT_EQ(h.iE, 16.960478921717467);
  EXPECT_EQ(h.SAPP, 90.0);
  EXPECT_EQ(h.k2eq, 0.4555555555555555);
  EXPECT_EQ(h.k1, 0.21304200432368953);
  EXPECT_EQ(h.c1, 1.5278627920937455);
  EXPECT_EQ(h.c2, 0.7594733487059604);
  EXPECT_EQ(h.c4, 0.03999999910593033);
  EXPECT_EQ(h.c5, 0.9591836728611771);
  EXPECT_EQ(h.c15, -1.693850040435791);
  EXPECT_EQ(h.c17, 1.332026215782895);
  EXPECT_EQ(h.lambda, 0.7668941236654657);
  EXPECT_EQ(h.m1, -2.0555200024081817);
  EXPECT_EQ(h.m3, -1.9412638654954808);
}

TEST(HullForm, DeckValuesAndEstimates) {
  InputDeck d = ship();
  d.S = 7000;
  d.iE = 20;
  HullForm h = deriveFormQuantities(d);
  EXPECT_EQ(h.S, 7000.0);  // a positive deck value is used unchanged
  EXPECT_EQ(h.iE, 20.0);
  d.S = -1;
  d.iE = -1;
  h = deriveFormQuantities(d);
  EXPECT_EQ(h.S, 7737.295233821862);  // 0 or less: the estimate
  EXPECT_GT(h.iE, 1.0);
  EXPECT_LT(h.iE, 90.0);
}

TEST(HullForm, ThresholdsOnTheirSinglePrecisionSide) {
  InputDeck d = ship();
  d.hB = 6.0;  // 0.6 x TF in double, below 6.0000002384185791
  EXPECT_EQ(deriveFormQuantities(d).hB, 6.0);
  d.hB = 6.000001;
  EXPECT_EQ(deriveFormQuantities(d).hB, 6.000000238418579);  // 0.6 in binary32, times TF

  // TF / L = 0.04 in double lies above 0.03999999910593033.
  d = ship();
  d.LWL = 200.0;
  d.TF = 8.0;
  ASSERT_EQ(d.TF / d.LWL, 0.04);
  EXPECT_EQ(hullOf(d).c4, 0.03999999910593033);
  d.TF = 7.9;
  EXPECT_EQ(hullOf(d).c4, 7.9 / 200.0);

  // c7 at B/L = 0.11 and 0.25 exactly (the same ship scaled in breadth).
  auto withBreadth = [](double B) {
    InputDeck d = ship();
    d.B = B;
    d.AM = 0.98 * B * 10.0;
    d.AW = 0.75 * 205.0 * B;
    d.VOL = 0.65 * 205.0 * B * 10.0;
    return d;
  };
  for (double B : {0.11 * 205.0, 0.25 * 205.0}) {
    d = withBreadth(B);
    HullForm h = deriveFormQuantities(d);
    deriveHullCoefficients(h, d);
    EXPECT_EQ(h.c7, B / 205.0) << B;
  }
  d = withBreadth(20.0);  // B/L < 0.11
  EXPECT_EQ(hullOf(d).c7, 0.10568754119182118);
  d = withBreadth(60.0);  // B/L > 0.25
  EXPECT_EQ(hullOf(d).c7, 0.5 - 0.0625 * 205.0 / 60.0);
}

TEST(HullForm, WaveCoefficientRegimes) {
  const InputDeck d = ship();
  auto c15At = [&](double L3V) {
    HullForm h = deriveFormQuantities(d);
    h.L3V = L3V;
    deriveHullCoefficients(h, d);
    return h.c15;
  };
  EXPECT_EQ(c15At(512.0), sp(-1.69385f));
  EXPECT_EQ(c15At(1726.91), -0.00013017380912150323);  // just below the limit, about 0
  EXPECT_EQ(c15At(1726.9100341796875), 0.0);

  auto c16Of = [&](double CP) {
    HullForm h = deriveFormQuantities(d);
    h.CP = CP;
    deriveHullCoefficients(h, d);
    return h.c16;
  };
  // CP = 0.8 takes the cubic, 0.81 the straight line; they nearly meet.
  EXPECT_EQ(c16Of(0.8), 1.1647826843261724);
  EXPECT_EQ(c16Of(0.81), 1.1577129489183426);

  InputDeck wide = ship();
  wide.B = 205.0 / 12.0;  // L / B = 12 exactly: the first lambda formula
  wide.AM = 0.98 * wide.B * 10.0;
  wide.AW = 0.75 * 205.0 * wide.B;
  wide.VOL = 0.65 * 205.0 * wide.B * 10.0;
  HullForm h = hullOf(wide);
  ASSERT_EQ(205.0 / wide.B, 12.0);
  EXPECT_EQ(h.lambda, 0.5990816274163675);
}

TEST(HullForm, AppendagesAndZeroAreas) {
  InputDeck d = ship();
  d.SAPPi = {0.0005, 0.0005, 0};  // sums to 0.001 in double, below 0.0010000000474974513
  HullForm h = hullOf(d);
  EXPECT_EQ(h.SAPP, 0.001);
  EXPECT_EQ(h.k2eq, 0.0);
  d.SAPPi = {0, 0, 0};
  h = hullOf(d);
  EXPECT_EQ(h.SAPP, 0.0);
  EXPECT_EQ(h.k2eq, 0.0);

  d = ship();
  d.ABT = 0;
  d.AT = 0;
  h = hullOf(d);
  EXPECT_EQ(h.c3, 0.0);
  EXPECT_EQ(h.c2, 1.0);
  EXPECT_EQ(h.c5, 1.0);
}

TEST(Resistance, RealisticShipAtFifteenKnots) {
  const InputDeck d = ship();
  const HullForm h = hullOf(d);
  ResistanceModel model(h, d);
  EXPECT_EQ(model.RW040(), 4269.23393960683);
  EXPECT_EQ(model.RW055(), 23157.389427617865);
  const ResistanceAtSpeed r = model.evaluate(15.0 * knot);
  EXPECT_EQ(r.Fn, 0.17208972935862957);
  EXPECT_EQ(r.CF, 0.0014780648201007278);
  EXPECT_EQ(r.CPV, 0.00031488989179459265);
  EXPECT_EQ(r.CAPP, 4.451468839123304e-05);
  EXPECT_EQ(r.CA, 0.0003524950860007184);
  EXPECT_EQ(r.CPB, 1.0415289457191653e-07);
  EXPECT_EQ(r.CPT, 0.00014396766970173143);
  EXPECT_EQ(r.CW, 9.018125314075321e-05);
  EXPECT_EQ(r.CT, 0.0024242175620243283);
  EXPECT_EQ(r.CV, 0.002145449797896039);
}

TEST(Resistance, PhysicalSenseOverTheSpeedRange) {
  const InputDeck d = ship();
  const HullForm h = hullOf(d);
  ResistanceModel model(h, d);
  double lastRT = 0, lastCF = 1;
  for (double knots = 8; knots <= 40; knots += 0.5) {
    const double Vms = knots * knot;
    ResistanceAtSpeed r = model.evaluate(Vms);
    const double RT = r.CT * 0.5 * d.rho * Vms * Vms * h.S;
    EXPECT_GT(RT, lastRT) << knots;
    EXPECT_LT(r.CF, lastCF) << knots;  // CF falls with the Reynolds number
    lastRT = RT;
    lastCF = r.CF;
  }
}

// The speed at which Fn is exactly the given double, if there is one near.
double speedForFroude(double Fn, double L) {
  double Vms = Fn * std::sqrt(g * L);
  for (int k = 0; k < 64 && Vms / std::sqrt(g * L) != Fn; ++k)
    Vms = std::nextafter(Vms, Vms / std::sqrt(g * L) < Fn ? 1e9 : 0.0);
  return Vms;
}

TEST(Resistance, WaveRegimesAndTheirContinuity) {
  const InputDeck d = ship();
  const HullForm h = hullOf(d);
  ResistanceModel model(h, d);
  auto RWat = [&](double Vms) {
    ResistanceAtSpeed r = model.evaluate(Vms);
    return r.CW * (0.5 * d.rho * (Vms * Vms) * h.S);
  };
  const double low = speedForFroude(0.4, h.LWL);
  ASSERT_EQ(low / std::sqrt(g * h.LWL), 0.4);
  // Fn = 0.4 in double lies below 0.4000000059604645: the low-speed formula.
  EXPECT_EQ(RWat(low), model.RWlow(0.4, model.m4(0.4)));
  const double mid = speedForFroude(0.55, h.LWL);
  ASSERT_EQ(mid / std::sqrt(g * h.LWL), 0.55);
  // 0.55 in double lies below 0.550000011920929: interpolated.
  EXPECT_EQ(RWat(mid),
            model.RW040() + (model.RW055() - model.RW040()) * (10.0 * 0.55 - 4.0) / 1.5);
  // Continuous at both limits.
  EXPECT_NEAR(RWat(speedForFroude(0.40000001, h.LWL)) / model.RW040(), 1.0, 1e-6);
  EXPECT_NEAR(RWat(speedForFroude(0.55000002, h.LWL)) / model.RW055(), 1.0, 1e-6);
}

TEST(Resistance, AreaThresholdsAndTheTransomLimit) {
  InputDeck d = ship();
  d.AM = 320.0;
  d.ABT = 0.32;  // ABT / AM = 0.001 in double: below the single-precision threshold
  d.AT = 0.32;
  ASSERT_EQ(d.ABT / d.AM, 0.001);
  HullForm h = hullOf(d);
  ResistanceModel model(h, d);
  ResistanceAtSpeed r = model.evaluate(15.0 * knot);
  EXPECT_EQ(r.CPB, 0.0);
  EXPECT_EQ(r.CPT, 0.0);

  // FnT = 5 and above: no transom term.
  d = ship();
  h = hullOf(d);
  ResistanceModel fast(h, d);
  const double FnT5 = 5.0 * std::sqrt(2.0 * g * d.AT / (d.B + d.B * h.CWP));
  EXPECT_EQ(fast.evaluate(FnT5 * 1.001).CPT, 0.0);
  EXPECT_GT(fast.evaluate(FnT5 * 0.9).CPT, 0.0);

  // No appendages and no bow thruster: no appendage term.
  d.SAPPi = {0, 0, 0};
  d.dTH = 0;
  h = hullOf(d);
  ResistanceModel bare(h, d);
  EXPECT_EQ(bare.evaluate(15.0 * knot).CAPP, 0.0);
}

TEST(Resistance, CorrelationAllowance) {
  InputDeck d = ship();
  HullForm h = hullOf(d);
  ResistanceModel computed(h, d);
  EXPECT_EQ(computed.allowanceOrigin(), AllowanceOrigin::ComputedOnce);
  const double first = computed.evaluate(14 * knot).CA;
  EXPECT_EQ(computed.evaluate(20 * knot).CA, first);  // the same at every speed
  EXPECT_EQ(computed.CA(), first);
  EXPECT_EQ(first, 0.0003524950860007184);  // the separate calculation's

  d.CA = 0.00035;  // a positive deck value is used unchanged
  ResistanceModel given(h, d);
  EXPECT_EQ(given.allowanceOrigin(), AllowanceOrigin::Given);
  EXPECT_EQ(given.evaluate(14 * knot).CA, 0.00035);
  d.CA = -0.0001;  // 0 or less asks for the computed one
  ResistanceModel negative(h, d);
  EXPECT_EQ(negative.evaluate(14 * knot).CA, first);

  // A computed allowance of 0 or less is computed again at each speed, to
  // the same value: a hull as smooth as 10^-6 mm (ks in m).
  d.CA = 0;
  d.ks = 1e-9;
  h = hullOf(d);
  ResistanceModel low(h, d);
  ASSERT_LE(low.CA(), 0.0);
  EXPECT_EQ(low.allowanceOrigin(), AllowanceOrigin::EachSpeed);
  EXPECT_EQ(low.evaluate(14 * knot).CA, low.CA());
  EXPECT_EQ(low.evaluate(20 * knot).CA, low.CA());
}

}  // namespace
}  // namespace zevivad
