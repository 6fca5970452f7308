#include "propulsion/open_water_fits.h"

#include <span>

#include "numeric/checked_math.h"
#include "numeric/polynomial_fit.h"
#include "numeric/single_precision.h"

namespace zevivad {

std::int32_t fitOpenWaterDiagram(InputDeck& deck, OpenWaterFits& fits) {
  const int n = deck.IJ;
  std::array<double, kMaxDiagramPoints> KTJ2{};
  for (int i = 0; i < n; ++i) {
    deck.KQm10[i] = deck.KQm10[i] / 10.0;
    KTJ2[i] = deck.KTm[i] / (deck.Jo[i] * deck.Jo[i]);
  }

  fits.coefficientCount = deck.fitDegree + 1;
  FitRequest request;
  request.pointCount = n;
  request.coefficientCount = fits.coefficientCount;
  const double slopes[2] = {0.0, 0.0};  // no fit prescribes a slope
  FitWorkArea work;

  auto points = [n](const std::array<double, kMaxDiagramPoints>& v) {
    return std::span<const double>(v.data(), static_cast<std::size_t>(n));
  };
  struct Fit {
    const std::array<double, kMaxDiagramPoints>& x;
    const std::array<double, kMaxDiagramPoints>& y;
    std::array<double, kMaxCoefficients>& result;
  };
  const Fit order[] = {{KTJ2, deck.Jo, fits.jOfKTJ2}, {deck.Jo, deck.KTm, fits.ktOfJ}, {deck.Jo, deck.KQm10, fits.kqOfJ}};
  for (const Fit& fit : order) {
    fitPolynomial(request, points(fit.x), points(fit.y), slopes, work, fit.result);
    if (request.status != 0) return request.status;
  }
  return 0;
}

double evalPolynomial(const std::array<double, kMaxCoefficients>& c, std::int32_t M, double x) {
  double sum = 0.0;
  for (int i = 1; i <= M; ++i) sum = sum + math::pow(x, static_cast<double>(i - 1)) * c[i - 1];
  return sum;
}

OpenWaterRow openWaterRow(const InputDeck& deck, const OpenWaterFits& fits, int I) {
  const int i = I - 1;
  OpenWaterRow row;
  row.Jo = deck.Jo[i];
  row.KTm = deck.KTm[i];
  row.KQm10 = deck.KQm10[i] * 10.0;
  row.etaO = deck.Jo[i] * deck.KTm[i] / deck.KQm10[i] / 2.0 / pi3_1416;
  row.KTpr = evalPolynomial(fits.ktOfJ, fits.coefficientCount, deck.Jo[i]);
  row.KQpr10 = evalPolynomial(fits.kqOfJ, fits.coefficientCount, deck.Jo[i]) * 10.0;
  return row;
}

}  // namespace zevivad
