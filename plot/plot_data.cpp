/*
 * Copies a deck's measured open-water points into the plot data, then samples the fitted
 * polynomials evenly between the least and greatest measured J for the model and ship curves.
 */
#include "plot/plot_data.h"

#include <algorithm>
#include <cmath>

#include "propulsion/operating_point.h"

namespace zevivad {

void sampleOpenWater(const Calculation& calculation, int count, PlotData& data) {
  const InputDeck& deck = calculation.deck();
  const OpenWaterFits& fits = calculation.fits();
  double Jmin = deck.Jo[0], Jmax = deck.Jo[0];
  for (int I = 1; I <= deck.IJ; ++I) {
    const OpenWaterRow row = openWaterRow(deck, fits, I);
    data.Jo.push_back(row.Jo);
    data.KTm.push_back(row.KTm);
    data.KQm10.push_back(row.KQm10);
    data.etaOm.push_back(row.etaO);
    Jmin = std::min(Jmin, row.Jo);
    Jmax = std::max(Jmax, row.Jo);
  }
  // Each curve carries its own x because a non-finite y drops the pair from that curve alone, so
  // lengths may differ.
  auto add = [](Curve& c, double x, double y) {
    if (std::isfinite(y)) {
      c.x.push_back(x);
      c.y.push_back(y);
    }
  };
  const ScaleCorrection modelScale{};
  for (int k = 0; k < count; ++k) {
    // Both ends are sampled, which needs a count of at least 2: with Jmin 0.2, Jmax 1.0 and count
    // 5, k = 1 gives 0.4 and k = 4 gives 1.0.
    const double J = Jmin + (Jmax - Jmin) * k / (count - 1);
    const OpenWaterPoint model = openWaterAt(fits, modelScale, J);
    const OpenWaterPoint ship = openWaterAt(fits, calculation.correction(), J);
    add(data.KTmodel, J, model.KT);
    add(data.KQ10model, J, model.KQ * 10.0);
    add(data.etaOmodel, J, model.etaO);
    add(data.KTship, J, ship.KT);
    add(data.KQ10ship, J, ship.KQ * 10.0);
    add(data.etaOship, J, ship.etaO);
  }
}

}  // namespace zevivad
