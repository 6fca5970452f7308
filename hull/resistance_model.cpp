#include "hull/resistance_model.h"

#include "numeric/checked_math.h"
#include "numeric/single_precision.h"

namespace zevivad {

using math::cos;
using math::exp;
using math::log10;
using math::pow;
using math::sqrt;

ResistanceModel::ResistanceModel(const HullForm& hull, const InputDeck& deck)
    : hull_(hull), deck_(deck), CA_(deck.CA) {
  const double Fn040 = sp(0.4f);
  const double Fn055 = sp(0.55f);
  RW040_ = RWlow(Fn040, m4(Fn040));
  RW055_ = RWhigh(Fn055, m4(Fn055));
}

double ResistanceModel::m4(double Fn) const {
  return sp(0.4f) * hull_.c15 * exp(sp(-0.034f) * pow(Fn, sp(-3.29f)));
}

double ResistanceModel::RWlow(double Fn, double m4) const {
  const HullForm& h = hull_;
  return h.c1 * h.c2 * h.c5 * deck_.VOL * deck_.rho * g *
         exp(h.m1 * pow(Fn, sp(-0.9f)) + m4 * cos(h.lambda * pow(Fn, -2.0)));
}

double ResistanceModel::RWhigh(double Fn, double m4) const {
  const HullForm& h = hull_;
  return h.c17 * h.c2 * h.c5 * deck_.VOL * deck_.rho * g *
         exp(h.m3 * pow(Fn, sp(-0.9f)) + m4 * cos(h.lambda * pow(Fn, -2.0)));
}

ResistanceAtSpeed ResistanceModel::evaluate(double Vms) {
  const HullForm& h = hull_;
  const InputDeck& d = deck_;
  const double L = h.LWL;
  const double S = h.S;
  ResistanceAtSpeed r;

  r.Fn = Vms / sqrt(g * L);
  r.Re = Vms * L / d.nu;
  const double logRe2 = log10(r.Re) - 2.0;
  r.CF = sp(0.075f) / (logRe2 * logRe2);
  r.CPV = r.CF * h.k1;
  r.CAPP = (h.SAPP / S) * (1.0 + h.k2eq) * r.CF + sp(6.2832f) * (d.dTH * d.dTH) * d.CBTO / S;

  if (!(CA_ > 0.0)) {
    CA_ = sp(0.006f) * pow(L + 100.0, sp(-0.16f)) - sp(0.00205f) +
          sp(0.003f) * sqrt(L / sp(7.5f)) * pow(h.CB, 4.0) * h.c2 * (sp(0.04f) - h.c4) +
          (sp(0.105f) * pow(d.ks, sp(0.333333f)) - sp(0.005579f)) / pow(L, sp(0.333333f));
  }
  r.CA = CA_;

  // Bulb
  if (d.ABT / d.AM < sp(0.001f)) {
    r.CPB = 0.0;
  } else {
    r.PB = sp(0.56f) * sqrt(d.ABT) / (d.TF - 1.5 * h.hB);
    r.Fni = Vms / sqrt(g * (d.TF - h.hB - 0.25 * sqrt(d.ABT)) + sp(0.15f) * (Vms * Vms));
    r.CPB = sp(0.22f) * g * exp(-3.0 / (r.PB * r.PB)) * pow(r.Fni, 3.0) * pow(d.ABT, 1.5) /
            ((1.0 + r.Fni * r.Fni) * (Vms * Vms) * S);
  }

  // Immersed transom
  if (d.AT / d.AM < sp(0.001f)) {
    r.CPT = 0.0;
  } else {
    r.FnT = Vms / sqrt(2.0 * g * d.AT / (d.B + d.B * h.CWP));
    r.c6 = sp(0.2f) * (1.0 - sp(0.2f) * r.FnT);
    r.CPT = (d.AT / S) * r.c6;
    if (r.CPT < 0.0) r.CPT = 0.0;
  }

  r.CV = r.CF + r.CPV + r.CA;

  r.m4 = m4(r.Fn);
  if (r.Fn <= sp(0.4f)) r.RW = RWlow(r.Fn, r.m4);
  else if (r.Fn <= sp(0.55f)) r.RW = RW040_ + (RW055_ - RW040_) * (10.0 * r.Fn - 4.0) / 1.5;
  else r.RW = RWhigh(r.Fn, r.m4);

  r.CW = r.RW / (0.5 * d.rho * (Vms * Vms) * S);
  r.CT = r.CF + r.CPV + r.CPB + r.CPT + r.CAPP + r.CW + r.CA;
  return r;
}

}  // namespace zevivad
