#include "efficiency/efficiency_figure.h"

#include <algorithm>

#include "numeric/elementary_functions.h"

namespace zevivad::efficiency {

namespace cr = math::correctly_rounded;

namespace {

constexpr int kSamples = 61;

}  // namespace

EfficiencyFigure efficiencyFigure(const EfficiencySettings& s, const EfficiencyAnswer& a) {
  EfficiencyFigure f;
  const ShipType& type = *s.type;
  const double low = std::max(0.5 * s.dwt, smallestCoveredSize(type)), high = 2.0 * s.dwt;
  f.dwt = {low, high};
  double least = a.eedi.attained, most = a.eedi.attained;
  auto keep = [&](double y) {
    least = std::min(least, y);
    most = std::max(most, y);
  };
  const double eexiBound = type.eexiLargestSize;
  for (int phase = 0; phase <= 3; ++phase)
    if (type.eediPhase[phase] >= 0) f.eediRequired.push_back({phase, {}});
  for (int k = 0; k < kSamples; ++k) {
    const double b = low * cr::pow(high / low, k / double(kSamples - 1));
    const double line = referenceLine(type, b);
    f.reference.x.push_back(b);
    f.reference.y.push_back(line);
    keep(line);
    for (auto& [phase, curve] : f.eediRequired) {
      const std::optional<double> X = phase == s.phase && s.reduction ? s.reduction : eediReduction(type, b, phase);
      if (!X) continue;
      curve.x.push_back(b);
      curve.y.push_back((1.0 - *X / 100.0) * line);
      keep(curve.y.back());
    }
    if (const std::optional<double> Y = eexiReduction(type, b)) {
      const double bounded = eexiBound > 0 && b > eexiBound ? eexiBound : b;
      f.eexiRequired.x.push_back(b);
      f.eexiRequired.y.push_back((1.0 - *Y / 100.0) * referenceLine(type, bounded));
      keep(f.eexiRequired.y.back());
    }
  }
  f.eedi = {s.dwt, a.eedi.attained};
  f.eexi = {s.dwt, a.eexi.attained};
  keep(a.eexi.attained);
  if (a.powerLimit) {
    f.limit = EfficiencyFigure::Point{s.dwt, a.powerLimit->attained};
    keep(a.powerLimit->attained);
  }
  f.index = {least / 1.2, most * 1.2};
  return f;
}

}  // namespace zevivad::efficiency
