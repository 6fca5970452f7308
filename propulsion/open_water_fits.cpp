#include "propulsion/open_water_fits.h"

#include <cstring>
#include <memory>
#include <span>

#include "numeric/checked_math.h"
#include "numeric/floating_point.h"
#include "numeric/kept_results.h"
#include "numeric/polynomial_fit.h"
#include "numeric/single_precision.h"

namespace zevivad {

namespace {

std::int32_t fitDiagram(InputDeck& deck, OpenWaterFits& fits) {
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

// The last diagram this thread fitted without a fault, and what fitting it
// gave. The fits are a function of the points and the degree alone, so a
// study that keeps K7 to K9 fits its diagram once, not once a variant.
struct FittedDiagram {
  bool held = false;
  std::int32_t IJ = 0, fitDegree = 0;
  std::array<double, kMaxDiagramPoints> Jo{}, KTm{}, KQm10{};  // as read
  std::array<double, kMaxDiagramPoints> KQm{};                 // KQm10 after the fits
  OpenWaterFits fits;
  std::int32_t status = 0;
};
thread_local std::unique_ptr<FittedDiagram> lastFitted;  // made by a thread's first fit

bool sameBits(const std::array<double, kMaxDiagramPoints>& a, const std::array<double, kMaxDiagramPoints>& b, int n) {
  return std::memcmp(a.data(), b.data(), static_cast<std::size_t>(n) * sizeof(double)) == 0;
}

}  // namespace

std::int32_t fitOpenWaterDiagram(InputDeck& deck, OpenWaterFits& fits) {
  const int n = deck.IJ;
  if (!keepingResults()) return fitDiagram(deck, fits);
  if (!lastFitted) lastFitted = std::make_unique<FittedDiagram>();
  FittedDiagram& last = *lastFitted;
  if (n < 1 || n > kMaxDiagramPoints) return fitDiagram(deck, fits);
  if (last.held && last.IJ == n && last.fitDegree == deck.fitDegree && sameBits(last.Jo, deck.Jo, n) &&
      sameBits(last.KTm, deck.KTm, n) && sameBits(last.KQm10, deck.KQm10, n)) {
    std::memcpy(deck.KQm10.data(), last.KQm.data(), static_cast<std::size_t>(n) * sizeof(double));
    fits = last.fits;
    return last.status;
  }
  // Kept only when the fits raised nothing a trial would take for a fault:
  // under the run's traps such a fit never returns.
  const bool flaggedBefore = detail::trappedExceptionRaised();
  last.held = false;
  last.IJ = n;
  last.fitDegree = deck.fitDegree;
  last.Jo = deck.Jo;
  last.KTm = deck.KTm;
  last.KQm10 = deck.KQm10;
  const std::int32_t status = fitDiagram(deck, fits);
  if (!flaggedBefore && !detail::trappedExceptionRaised()) {
    last.KQm = deck.KQm10;
    last.fits = fits;
    last.status = status;
    last.held = true;
  }
  return status;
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
