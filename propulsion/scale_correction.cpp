/*
 * Turns section drag into KT and KQ shifts; a missing chord must first go through
 * completeBladeSection, since the drag takes its logarithm.
 */
#include "propulsion/scale_correction.h"

#include "numeric/checked_math.h"
#include "numeric/single_precision.h"

namespace zevivad {

void completeBladeSection(InputDeck& deck) {
  // Negated so that a NaN also counts as left out.
  if (!(deck.c075 > 0.0)) deck.c075 = ((deck.AEA0 * deck.D) * sp(2.073f)) / deck.Z;
  if (!(deck.tc075 > 0.0))
    deck.tc075 = ((sp(0.0185f) - deck.Z * sp(0.00125f)) * deck.D) / deck.c075;
}

double sectionDragBase(double c075, double kprop) {
  const double X = math::log10(c075 / kprop);
  return X * sp(1.62f) + sp(1.89f);
}

ScaleCorrection computeScaleCorrection(const InputDeck& deck) {
  ScaleCorrection s;
  // c075 / kprop = 1e5 gives base 9.99 and A near 0.00317, below 0.003605, so KT rises and KQ
  // falls.
  const double A = math::pow(sectionDragBase(deck.c075, deck.kprop), -2.5);
  s.deltaCD = (sp(0.003605f) - A) * (deck.tc075 * 4.0 + 2.0);
  s.deltaKT = ((((s.deltaCD * deck.P) * deck.Z) * deck.c075) * sp(0.3f)) / (deck.D * deck.D);
  s.deltaKQ = -((((s.deltaCD * deck.Z) * deck.c075) * 0.25) / deck.D);
  return s;
}

}  // namespace zevivad
