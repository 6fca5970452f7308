#pragma once
// The open-water diagram of a Wageningen B-series screw, for a design that
// has no model test yet: KT and KQ of the series' regression polynomials
// (bseries_table.cpp) at Z blades, blade area ratio AE/A0 and pitch ratio
// P/D, and the three cards K7 to K9 a deck holds them in.
//
//   Z = 4, AE/A0 = 0.70, P/D = 1.0:  KT(0.50) = 0.2710, 10 KQ(0.50) = 0.4343,
//                                    KT = 0 at J = 1.0618
//
// The diagram: Jz, the smallest J > 0 where KT falls to 0 (to within 1e-9);
// N points at J_k = Jz (0.1 + 0.8 (k - 1) / (N - 1)), each rounded half away
// from zero to three decimals, with KT and 10 KQ of the series at the
// rounded J, rounded likewise.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zevivad {

struct BSeriesTerm {
  double C;
  int s, t, u, v;  // the powers of J, P/D, AE/A0 and Z
};

inline constexpr int kBSeriesKTTerms = 39;
inline constexpr int kBSeriesKQTerms = 47;
extern const std::array<BSeriesTerm, kBSeriesKTTerms> kBSeriesKT;
extern const std::array<BSeriesTerm, kBSeriesKQTerms> kBSeriesKQ;

// The range of the regression: the blade counts, blade area ratios and
// pitch ratios of the series' screws.
inline constexpr int kBSeriesLeastBlades = 2, kBSeriesMostBlades = 7;
inline constexpr double kBSeriesLeastBladeArea = 0.30, kBSeriesMostBladeArea = 1.05;
inline constexpr double kBSeriesLeastPitchRatio = 0.5, kBSeriesMostPitchRatio = 1.4;

struct BSeriesScrew {
  double Z = 4;
  double AEA0 = 0.7;
  double PD = 1.0;
};

// The series' KT and KQ at J, the terms summed in the table's order.
double bseriesKT(const BSeriesScrew& screw, double J);
double bseriesKQ(const BSeriesScrew& screw, double J);

// Nothing, or the one line that says why the series has no diagram for the
// screw: Z, AE/A0 or P/D outside the range of the regression (2 to 7, 0.30
// to 1.05, 0.5 to 1.4), or a KT that does not reach 0 below J = 2.
std::optional<std::string> bseriesRangeError(const BSeriesScrew& screw);

// The smallest J > 0 where KT is 0, within 1e-9; the screw must be in range.
double bseriesZeroThrust(const BSeriesScrew& screw);

// The diagram at full precision, at the points the cards take: J from 0.1
// to 0.9 of the zero-thrust advance ratio, KT and 10 KQ there, unrounded
// (a design searches on them).
struct BSeriesValues {
  std::vector<double> J, KT, KQ10;
};
BSeriesValues bseriesValues(const BSeriesScrew& screw, int points);

// The diagram as the cards hold it: J, KT and 10 KQ as decimal texts of
// three decimals ("0.106"), points from 2 to 13.
struct BSeriesDiagram {
  std::vector<std::string> J, KT, KQ10;
};
BSeriesDiagram bseriesDiagram(const BSeriesScrew& screw, int points);

// The cards K7, K8 and K9 of the diagram, each ending in lineEnd: K7 IJ in
// I2 and the advance ratios in F6.3 from column 3; K8 and K9 the first value
// in F8.3, the others in F6.3.
std::string bseriesCards(const BSeriesDiagram& diagram, const std::string& lineEnd = "\r\n");

// The deck with its lines K7 to K9 replaced by the diagram's cards, each
// with the line end of the line it replaces; every other byte as it was.
std::string deckWithCards(const std::string& deck, const BSeriesDiagram& diagram);

// A value rounded half away from zero to three decimals, exactly from its
// binary value: 0.0625 -> "0.063", -0.0015 -> "-0.002", 1.9995 -> "2.000"
// (1.9995 is a little below it in binary: "1.999").
std::string threeDecimals(double x);

}  // namespace zevivad
