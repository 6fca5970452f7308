#include "bseries/bseries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "companion/decimal_text.h"
#include "numeric/elementary_functions.h"

namespace zevivad {
namespace {

// The powers correctly rounded, as the method's, so that the cards are the
// same on every machine.
inline double power(double x, double y) { return math::correctly_rounded::pow(x, y); }

// The powers of a screw's P/D, AE/A0 and Z that the terms take, each made
// once by the same correctly rounded power as a term would make it, so that
// every product is the same bits; those of J once for each J.
constexpr int kMostPower = 8;

class Terms {
 public:
  explicit Terms(const BSeriesScrew& screw) : screw_(screw) {
    for (int k = 0; k < kMostPower; ++k) {
      PD_[k] = power(screw.PD, k);
      AEA0_[k] = power(screw.AEA0, k);
      Z_[k] = power(screw.Z, k);
    }
  }

  template <std::size_t N>
  double sum(const std::array<BSeriesTerm, N>& terms, double J) const {
    double Js[kMostPower];
    for (int k = 0; k <= mostOfJ(terms); ++k) Js[k] = power(J, k);
    auto of = [](const double* cached, double x, int k) { return k >= 0 && k < kMostPower ? cached[k] : power(x, k); };
    double total = 0.0;
    for (const BSeriesTerm& term : terms)
      total = total + term.C * of(Js, J, term.s) * of(PD_, screw_.PD, term.t) * of(AEA0_, screw_.AEA0, term.u) *
                          of(Z_, screw_.Z, term.v);
    return total;
  }

  // The highest power of J the terms take (within the cache).
  template <std::size_t N>
  static int mostOfJ(const std::array<BSeriesTerm, N>& terms) {
    static const int most = [&] {
      int m = 0;
      for (const BSeriesTerm& term : terms) m = std::max(m, std::min(term.s, kMostPower - 1));
      return m;
    }();
    return most;
  }

  double KT(double J) const { return sum(kBSeriesKT, J); }
  double KQ(double J) const { return sum(kBSeriesKQ, J); }

 private:
  BSeriesScrew screw_;
  double PD_[kMostPower], AEA0_[kMostPower], Z_[kMostPower];
};

}  // namespace

double bseriesKT(const BSeriesScrew& screw, double J) { return Terms(screw).KT(J); }
double bseriesKQ(const BSeriesScrew& screw, double J) { return Terms(screw).KQ(J); }

std::optional<std::string> bseriesRangeError(const BSeriesScrew& s) {
  // The limits of the regression, with room for a ratio of two decimals
  // that is off in its last bit (8.4 / 6).
  constexpr double kSlack = 1e-9;
  char line[200];
  if (!(s.Z >= kBSeriesLeastBlades - kSlack && s.Z <= kBSeriesMostBlades + kSlack)) {
    std::snprintf(line, sizeof line, "Z = %.10g lies outside the B-series' 2 to 7 blades", s.Z);
    return std::string(line);
  }
  if (s.Z != std::floor(s.Z)) {
    std::snprintf(line, sizeof line, "Z = %.10g is not a whole number of blades", s.Z);
    return std::string(line);
  }
  if (!(s.AEA0 >= kBSeriesLeastBladeArea - kSlack && s.AEA0 <= kBSeriesMostBladeArea + kSlack)) {
    std::snprintf(line, sizeof line, "AE/A0 = %.10g lies outside the B-series' 0.30 to 1.05", s.AEA0);
    return std::string(line);
  }
  if (!(s.PD >= kBSeriesLeastPitchRatio - kSlack && s.PD <= kBSeriesMostPitchRatio + kSlack)) {
    std::snprintf(line, sizeof line, "P/D = %.10g lies outside the B-series' 0.5 to 1.4", s.PD);
    return std::string(line);
  }
  if (bseriesKT(s, 2.0) > 0.0) {
    std::snprintf(line, sizeof line,
                  "the B-series' KT of Z = %.10g, AE/A0 = %.10g, P/D = %.10g does not reach 0 below J = 2", s.Z,
                  s.AEA0, s.PD);
    return std::string(line);
  }
  return std::nullopt;
}

namespace {

double zeroThrust(const Terms& terms) {
  // The first step of 0.001 at which KT is no longer positive, then halving.
  // KT falls with J over the series' screws: the step is found among those
  // after the last of every fiftieth step at which KT is still positive.
  constexpr int kCoarse = 50;
  int from = 1;
  for (int k = kCoarse; k <= 2000 && terms.KT(k * 0.001) > 0.0; k += kCoarse) from = k + 1;
  double low = from > 1 ? (from - 1) * 0.001 : 0.0, high = 0.0;
  for (int k = from; k <= 2000; ++k) {
    high = k * 0.001;
    if (!(terms.KT(high) > 0.0)) break;
    low = high;
  }
  while (high - low > 1e-12) {
    const double middle = 0.5 * (low + high);
    if (terms.KT(middle) > 0.0) low = middle;
    else high = middle;
  }
  return 0.5 * (low + high);
}

}  // namespace

double bseriesZeroThrust(const BSeriesScrew& screw) { return zeroThrust(Terms(screw)); }

BSeriesValues bseriesValues(const BSeriesScrew& screw, int points) {
  BSeriesValues v;
  const Terms terms(screw);
  const double Jz = zeroThrust(terms);
  for (int k = 1; k <= points; ++k) {
    const double J = Jz * (0.1 + 0.8 * (k - 1) / (points - 1));
    v.J.push_back(J);
    v.KT.push_back(terms.KT(J));
    v.KQ10.push_back(10.0 * terms.KQ(J));
  }
  return v;
}

std::string threeDecimals(double x) {
  // Half away from zero on the exact binary value: the digits after the
  // third decide.
  const std::string exact = exactDecimal(std::fabs(x));
  const std::optional<std::string> rounded = fittedDecimal(exact, static_cast<int>(exact.find('.') == std::string::npos
                                                                                        ? exact.size() + 4
                                                                                        : exact.find('.') + 4));
  std::string text = rounded.value_or(exact);
  std::size_t point = text.find('.');
  if (point == std::string::npos) {
    text += '.';
    point = text.size() - 1;
  }
  while (text.size() - point - 1 < 3) text += '0';
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  return (std::signbit(x) && !zero ? "-" : "") + text;
}

BSeriesDiagram bseriesDiagram(const BSeriesScrew& screw, int points) {
  BSeriesDiagram d;
  const Terms terms(screw);
  const double Jz = bseriesZeroThrust(screw);
  for (int k = 1; k <= points; ++k) {
    const std::string J = threeDecimals(Jz * (0.1 + 0.8 * (k - 1) / (points - 1)));
    const double Jr = std::strtod(J.c_str(), nullptr);
    d.J.push_back(J);
    d.KT.push_back(threeDecimals(terms.KT(Jr)));
    d.KQ10.push_back(threeDecimals(10.0 * terms.KQ(Jr)));
  }
  return d;
}

std::string bseriesCards(const BSeriesDiagram& d, const std::string& lineEnd) {
  auto field = [](const std::string& value, int width) {
    return std::string(static_cast<std::size_t>(std::max<int>(0, width - static_cast<int>(value.size()))), ' ') +
           value;
  };
  std::string k7 = field(std::to_string(d.J.size()), 2), k8, k9;
  for (std::size_t i = 0; i < d.J.size(); ++i) {
    k7 += field(d.J[i], 6);
    k8 += field(d.KT[i], i == 0 ? 8 : 6);
    k9 += field(d.KQ10[i], i == 0 ? 8 : 6);
  }
  return k7 + lineEnd + k8 + lineEnd + k9 + lineEnd;
}

std::string deckWithCards(const std::string& deck, const BSeriesDiagram& diagram) {
  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin < deck.size();) {
    std::size_t end = deck.find('\n', begin);
    end = end == std::string::npos ? deck.size() : end + 1;
    lines.push_back(deck.substr(begin, end - begin));
    begin = end;
  }
  while (lines.size() < 9) lines.push_back("\r\n");
  const std::string& k7 = lines[6];
  const std::string lineEnd = k7.size() >= 2 && k7.compare(k7.size() - 2, 2, "\r\n") == 0 ? "\r\n"
                              : !k7.empty() && k7.back() == '\n'                           ? "\n"
                                                                                           : "\r\n";
  std::string out;
  for (std::size_t i = 0; i < 6; ++i) out += lines[i];
  out += bseriesCards(diagram, lineEnd);
  for (std::size_t i = 9; i < lines.size(); ++i) out += lines[i];
  return out;
}

}  // namespace zevivad
