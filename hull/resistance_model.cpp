/*
 * Computes the resistance coefficients of one hull at a given speed. The constructor copies what
 * it needs, evaluates the wave resistance at the two anchor Froude numbers and settles the
 * allowance; evaluate then builds friction first, scales form and appendages from it, adds the
 * pressure and wave parts and sums them. Evaluating changes no member, so speeds can be taken in
 * any order. The hull must have been through both derivation passes first, since the wave formulas
 * read its c and m coefficients.
 */
#include "hull/resistance_model.h"

#include "numeric/checked_math.h"
#include "numeric/floating_point.h"
#include "numeric/single_precision.h"

namespace zevivad {

using math::cos;
using math::exp;
using math::log10;
using math::pow;
using math::sqrt;

ResistanceModel::ResistanceModel(const HullForm& hull, const InputDeck& deck)
    : hull_(hull), VOL_(deck.VOL), rho_(deck.rho), nu_(deck.nu), ks_(deck.ks), B_(deck.B), TF_(deck.TF),
      AM_(deck.AM), AT_(deck.AT), ABT_(deck.ABT), dTH_(deck.dTH), CBTO_(deck.CBTO) {
  const double Fn040 = sp(0.4f);
  const double Fn055 = sp(0.55f);
  // Each anchor takes m4 at its own Froude number, not at the speed later evaluated, so both can
  // be computed once.
  RW040_ = RWlow(Fn040, m4(Fn040));
  RW055_ = RWhigh(Fn055, m4(Fn055));

  if (deck.CA > 0.0) {
    allowanceOrigin_ = AllowanceOrigin::Given;
    CA_ = deck.CA;
    return;
  }
  // The computed allowance does not depend on the speed. Where it computes
  // without a fault to a positive value, that value is the one every speed
  // would compute; otherwise each speed computes it, and a fault ends the
  // run at the first speed, where the speed's own steps before it come
  // first.
  double computed = 0.0;
  bool clean = false;
  {
    const TrialComputation trial;
    clean = withoutFault([&] { computed = computedCA(); });
  }
  // A fault-free value of 0 or less is still kept in CA_ for the accessor, but evaluate recomputes
  // it because the origin is EachSpeed.
  allowanceOrigin_ = clean && computed > 0.0 ? AllowanceOrigin::ComputedOnce : AllowanceOrigin::EachSpeed;
  CA_ = clean ? computed : 0.0;
}

// Adds a length part, a bulb and draught part, and a roughness part. The middle one vanishes once
// c4 reaches its cap of 0.04; the last is about zero at ks 0.00015 and negative below it.
double ResistanceModel::computedCA() const {
  const HullForm& h = hull_;
  const double L = h.LWL;
  return sp(0.006f) * pow(L + 100.0, sp(-0.16f)) - sp(0.00205f) +
         sp(0.003f) * sqrt(L / sp(7.5f)) * pow(h.CB, 4.0) * h.c2 * (sp(0.04f) - h.c4) +
         (sp(0.105f) * pow(ks_, sp(0.333333f)) - sp(0.005579f)) / pow(L, sp(0.333333f));
}

WaveRegime waveRegimeOf(double Fn) {
  if (Fn <= sp(0.4f)) return WaveRegime::Low;
  if (Fn <= sp(0.55f)) return WaveRegime::Interpolated;
  return WaveRegime::High;
}

double ResistanceModel::m4(double Fn) const {
  // At Fn 0.4 the exponential is about 0.5, so m4 is about 0.2 c15; when c15 is 0 the cosine term
  // drops out of both wave formulas.
  return sp(0.4f) * hull_.c15 * exp(sp(-0.034f) * pow(Fn, sp(-3.29f)));
}

// The parameter m4 hides the member function of that name, so the body uses the value passed in.
double ResistanceModel::RWlow(double Fn, double m4) const {
  const HullForm& h = hull_;
  return h.c1 * h.c2 * h.c5 * VOL_ * rho_ * g *
         exp(h.m1 * pow(Fn, sp(-0.9f)) + m4 * cos(h.lambda * pow(Fn, -2.0)));
}

double ResistanceModel::RWhigh(double Fn, double m4) const {
  const HullForm& h = hull_;
  return h.c17 * h.c2 * h.c5 * VOL_ * rho_ * g *
         exp(h.m3 * pow(Fn, sp(-0.9f)) + m4 * cos(h.lambda * pow(Fn, -2.0)));
}

ResistanceAtSpeed ResistanceModel::evaluate(double Vms) const {
  const HullForm& h = hull_;
  const double L = h.LWL;
  const double S = h.S;
  ResistanceAtSpeed r;

  r.Fn = Vms / sqrt(g * L);
  r.Re = Vms * L / nu_;
  const double logRe2 = log10(r.Re) - 2.0;
  // For Re 1e9 the logarithm less 2 is 7, giving CF 0.075 / 49, about 0.00153.
  r.CF = sp(0.075f) / (logRe2 * logRe2);
  r.CPV = r.CF * h.k1;
  r.CAPP = (h.SAPP / S) * (1.0 + h.k2eq) * r.CF + sp(6.2832f) * (dTH_ * dTH_) * CBTO_ / S;

  r.CA = allowanceOrigin_ == AllowanceOrigin::EachSpeed ? computedCA() : CA_;

  // Bulb
  if (ABT_ / AM_ < sp(0.001f)) {
    // A bulb area under a thousandth of AM counts as no bulb, and PB and Fni keep their 0.
    r.CPB = 0.0;
  } else {
    r.PB = sp(0.56f) * sqrt(ABT_) / (TF_ - 1.5 * h.hB);
    r.Fni = Vms / sqrt(g * (TF_ - h.hB - 0.25 * sqrt(ABT_)) + sp(0.15f) * (Vms * Vms));
    r.CPB = sp(0.22f) * g * exp(-3.0 / (r.PB * r.PB)) * pow(r.Fni, 3.0) * pow(ABT_, 1.5) /
            ((1.0 + r.Fni * r.Fni) * (Vms * Vms) * S);
  }

  // Immersed transom
  if (AT_ / AM_ < sp(0.001f)) {
    r.CPT = 0.0;
  } else {
    r.FnT = Vms / sqrt(2.0 * g * AT_ / (B_ + B_ * h.CWP));
    r.c6 = sp(0.2f) * (1.0 - sp(0.2f) * r.FnT);
    r.CPT = (AT_ / S) * r.c6;
    // c6 turns negative once FnT passes 5; the pressure coefficient is then held at 0, while r.c6
    // keeps the negative value.
    if (r.CPT < 0.0) r.CPT = 0.0;
  }

  r.CV = r.CF + r.CPV + r.CA;

  r.m4 = m4(r.Fn);
  switch (waveRegimeOf(r.Fn)) {
    case WaveRegime::Low: r.RW = RWlow(r.Fn, r.m4); break;
    // The weight runs from 0 at Fn 0.4 to 1 at 0.55; Fn 0.475 gives 0.75 / 1.5 = 0.5, halfway
    // between the anchors. r.m4 is recorded here but not used.
    case WaveRegime::Interpolated: r.RW = RW040_ + (RW055_ - RW040_) * (10.0 * r.Fn - 4.0) / 1.5; break;
    case WaveRegime::High: r.RW = RWhigh(r.Fn, r.m4); break;
  }

  r.CW = r.RW / (0.5 * rho_ * (Vms * Vms) * S);
  // CV is left out of the sum because its three parts are already added singly.
  r.CT = r.CF + r.CPV + r.CPB + r.CPT + r.CAPP + r.CW + r.CA;
  return r;
}

}  // namespace zevivad
