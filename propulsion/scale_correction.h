#pragma once
// The full-scale correction of the open-water diagram by the section drag
// difference at r/R = 0.75 (ITTC 1978): KT(ship) = KT(model) + deltaKT,
// KQ(ship) = KQ(model) + deltaKQ. The model's section friction is 0.003605.

#include "deck/input_deck.h"

namespace zevivad {

struct ScaleCorrection {
  double deltaCD = 0;  // section drag difference, model minus full scale
  double deltaKT = 0;
  double deltaKQ = 0;
};

// Estimates a chord and a thickness ratio at r/R = 0.75 that the deck leaves
// out (0 or less), in place: the chord first, the thickness ratio from the
// chord then in use.
void completeBladeSection(InputDeck& deck);

ScaleCorrection computeScaleCorrection(const InputDeck& deck);

// 1.62 log10(c075 / kprop) + 1.89, a power's base in the section drag, as
// the correction computes it (c075 / kprop > 0); for the deck check.
double sectionDragBase(double c075, double kprop);

}  // namespace zevivad
