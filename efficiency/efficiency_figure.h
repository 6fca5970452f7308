#pragma once
// What the efficiency figure draws, the same in zevivad-plot's file and on
// the page: the index against the deadweight, both logarithmic, with the
// type's reference line a b^-c, the EEDI's required line of each phase that
// applies and the EEXI's (each over the sizes where the index is required),
// and the ship's points: the attained EEDI and EEXI, and the EEXI at the
// power limit where one is found.
//
// The deadweights run from half the ship's to twice it (not below the
// smallest size the indices cover), 61 of them evenly on the logarithm; the
// index from 1/1.2 of the least value drawn to 1.2 times the greatest.

#include <optional>
#include <vector>

#include "efficiency/efficiency_index.h"
#include "match/engine_figures.h"

namespace zevivad::efficiency {

struct EfficiencyFigure {
  // The lines, points and extents the match's figures are drawn from.
  using Curve = EngineFigures::Curve;
  using Point = EngineFigures::Point;
  using Extent = EngineFigures::Extent;
  Curve reference;
  std::vector<std::pair<int, Curve>> eediRequired;  // by phase, those that apply
  Curve eexiRequired;
  Point eedi, eexi;
  std::optional<Point> limit;
  Extent dwt, index;
};

EfficiencyFigure efficiencyFigure(const EfficiencySettings& settings, const EfficiencyAnswer& answer);

}  // namespace zevivad::efficiency
