#pragma once
// The open-water diagram as three polynomials of the same degree, fitted
// once per run by plain least squares: J of the thrust loading KT/J², and
// the model KT and KQ of J.

#include <array>
#include <cstdint>

#include "deck/input_deck.h"

namespace zevivad {

// A deck may ask for a degree up to 12 (13 points); the tables hold them all.
inline constexpr int kMaxCoefficients = kMaxDiagramPoints;

struct OpenWaterFits {
  std::int32_t coefficientCount = 0;  // M = fitDegree + 1
  std::array<double, kMaxCoefficients> jOfKTJ2{};
  std::array<double, kMaxCoefficients> ktOfJ{};
  std::array<double, kMaxCoefficients> kqOfJ{};
};

// Divides the deck's KQm10 by 10 in place (it holds the model KQ from then
// on) and makes the three fits; returns the status of the first fit that
// fails, or 0.
std::int32_t fitOpenWaterDiagram(InputDeck& deck, OpenWaterFits& fits);

// Sum of x^(i-1) c_i for i = 1 ... M, every power by the real power
// function, the power 0 included.
double evalPolynomial(const std::array<double, kMaxCoefficients>& c, std::int32_t M, double x);

// One row of the open-water table on page 1.
struct OpenWaterRow {
  double Jo = 0;
  double KTm = 0;
  double KQm10 = 0;  // 10 KQ, as read
  double etaO = 0;   // of the measured point
  double KTpr = 0;   // fitted, model scale
  double KQpr10 = 0; // fitted 10 KQ, model scale
};

// Row I = 1 ... IJ, after the fits.
OpenWaterRow openWaterRow(const InputDeck& deck, const OpenWaterFits& fits, int I);

}  // namespace zevivad
