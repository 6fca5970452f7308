#include "efficiency/efficiency_index.h"

#include <cmath>

#include "companion/shown_number.h"
#include "numeric/elementary_functions.h"
#include "numeric/single_precision.h"

namespace zevivad::efficiency {

namespace cr = math::correctly_rounded;

namespace {

// The power limit's bisection ends when its bracket is this narrow (a
// fraction of MCR) or after so many halvings.
constexpr double kLimitTolerance = 1e-13;
constexpr int kMostHalvings = 200;

bool finite(double x) { return std::isfinite(x); }

}  // namespace

EfficiencySettings defaultSettings() {
  EfficiencySettings s;
  s.fuel = fuel(kMainFuel);
  s.auxiliaryFuel = fuel(kAuxiliaryFuel);
  return s;
}

int phaseOf(double given) {
  for (int phase = 0; phase <= kLatestPhase; ++phase)
    if (given == phase) return phase;
  return -1;
}

std::optional<double> Index::margin() const {
  if (!required) return std::nullopt;
  return (*required - attained) / *required * 100.0;
}

double auxiliaryPower(double mcr) {
  return mcr >= kAuxiliaryThreshold ? kAuxiliaryShare * mcr + kAuxiliaryBase : kAuxiliarySmallShare * mcr;
}

double capacityOf(const ShipType& type, double dwt) { return type.capacityShare * dwt; }

double referenceLine(const ShipType& type, double b) { return type.referenceA * cr::pow(b, -type.referenceC); }

double attainedIndex(const EfficiencySettings& s, double pME, double pAE, double vref) {
  const double emitted = pME * s.fuel->carbonFactor * s.sfc + pAE * s.auxiliaryFuel->carbonFactor * s.auxiliarySfc;
  return emitted / (capacityOf(*s.type, s.dwt) * s.fw * vref);
}

double cubeLawLimit(double pME, double attained, double required) {
  return pME * cr::pow(required / attained, 1.5) / kLimitedEngineShare;
}

std::optional<double> minimumPropulsionPower(const ShipType& type, double dwt) {
  for (const MinimumPowerLine& line : type.minimumPower)
    if (line.below == 0 || dwt < line.below) return line.a * dwt + line.b;
  return std::nullopt;
}

std::optional<std::string> settingsMistake(const EfficiencySettings& s) {
  if (s.type == nullptr) return "--type takes " + shipTypeOptions();
  if (s.fuel == nullptr) return "--fuel takes " + fuelOptions();
  if (s.auxiliaryFuel == nullptr) return "--aux-fuel takes " + fuelOptions();
  if (!(s.dwt > 0) || !finite(s.dwt)) return std::string("--dwt takes the deadweight in t, above 0");
  if (!(s.mcr > 0) || !finite(s.mcr)) return std::string("--mcr takes the main engines' power in kW, above 0");
  if (s.mcrLimit && (!(*s.mcrLimit > 0) || *s.mcrLimit > s.mcr))
    return std::string("--mcr-limit takes a power above 0 and at most MCR (") + shownNumber(s.mcr) + " kW)";
  if (s.phase < 0 || s.phase > kLatestPhase) return std::string("--phase takes 0, 1, 2 or 3");
  if (s.reduction && !(*s.reduction >= 0 && *s.reduction <= 100)) return std::string("--reduction takes 0 to 100 %");
  if (!(s.sfc > 0)) return std::string("--sfc takes the main engines' consumption in g/kWh, above 0");
  if (!(s.auxiliarySfc > 0)) return std::string("--aux-sfc takes the auxiliaries' consumption in g/kWh, above 0");
  if (!(s.shaftEfficiency >= 0.5 && s.shaftEfficiency <= 1)) return std::string("--shaft-efficiency takes 0.5 to 1");
  if (!s.standardWeather && !(s.fw > 0 && s.fw <= 1)) return std::string("--fw takes above 0 to 1, or 'standard'");
  if (s.standardWeather && s.type->weatherA == 0)
    return std::string("--fw standard: the ") + s.type->name + " has no standard weather factor curve (bulk, tanker, "
           "container)";
  if (s.fromKnots && !(*s.fromKnots > 0 && *s.toKnots > *s.fromKnots))
    return std::string("--speeds takes V1:V2 in knots, 0 < V1 < V2");
  const double smallest = smallestCoveredSize(*s.type);
  if (s.dwt < smallest)
    return std::string("a ") + s.type->name + " of " + shownNumber(s.dwt) +
           " t lies below the sizes the indices cover (from " + shownNumber(smallest) + " t DWT)";
  return std::nullopt;
}

std::variant<EfficiencyAnswer, std::string> efficiencyOf(const Calculation& calculation, const SpeedRange& deckRange,
                                                         const EfficiencySettings& settings) {
  EfficiencySettings s = settings;
  EfficiencyAnswer answer;
  // ln from the correctly rounded log10, the same on every machine.
  if (s.standardWeather)
    s.fw = s.type->weatherA * (cr::log10(capacityOf(*s.type, s.dwt)) * 2.302585092994046) + s.type->weatherB;
  answer.fw = s.fw;
  const SpeedRange range = s.fromKnots ? SpeedRange{*s.fromKnots * knot, (*s.toKnots - *s.fromKnots) * knot,
                                                    *s.toKnots * knot}
                                       : deckRange;
  EngineSettings shaft;
  shaft.mcr = s.mcr;
  shaft.shaftEfficiency = s.shaftEfficiency;
  // The trial speed at a main-engine power, as the match finds it.
  auto speedAt = [&](double power) { return trialSpeedAt(calculation, range, shaft, power); };
  auto indexAt = [&](double pME, double pAE, Index& index) -> std::optional<std::string> {
    auto found = speedAt(pME);
    if (auto* mistake = std::get_if<std::string>(&found)) return *mistake;
    index.vref = std::get<MatchedSpeed>(found).knots;
    index.pME = pME;
    index.pAE = pAE;
    index.capacity = capacityOf(*s.type, s.dwt);
    index.attained = attainedIndex(s, pME, pAE, index.vref);
    return std::nullopt;
  };
  auto judge = [](Index& index, std::optional<double> reduction, double b, const ShipType& type) {
    index.reduction = reduction;
    if (!reduction) return;
    index.required = (1.0 - *reduction / 100.0) * referenceLine(type, b);
    index.meets = index.attained <= *index.required;
  };

  // The EEDI: the engines as they are.
  const double pME = kMainEngineShare * s.mcr;
  if (auto mistake = indexAt(pME, auxiliaryPower(s.mcr), answer.eedi)) return *mistake;
  judge(answer.eedi, s.reduction ? s.reduction : eediReduction(*s.type, s.dwt, s.phase), s.dwt, *s.type);

  // The EEXI: with a power limit where one is given.
  const double b = s.type->eexiLargestSize > 0 && s.dwt > s.type->eexiLargestSize ? s.type->eexiLargestSize : s.dwt;
  struct Powers {
    double me, ae;  // P_ME and P_AE, kW
  };
  auto limitedPowers = [&](double limit) {
    const double limited = kLimitedEngineShare * limit;
    return Powers{limited <= pME ? limited : pME, auxiliaryPower(limit)};
  };
  const auto [exiME, exiAE] = s.mcrLimit ? limitedPowers(*s.mcrLimit) : Powers{pME, auxiliaryPower(s.mcr)};
  if (auto mistake = indexAt(exiME, exiAE, answer.eexi)) return *mistake;
  judge(answer.eexi, eexiReduction(*s.type, s.dwt), b, *s.type);

  const std::optional<double> line = minimumPropulsionPower(*s.type, s.dwt);
  if (line) answer.minimumPower = MinimumPower{*line, s.mcr >= *line};

  // The largest power limit whose EEXI meets the required one, bisected
  // between the lowest limit the range's first speed allows and MCR; the
  // cube law's estimate from the engines as they are (the EEDI's index).
  auto solveLimit = [&]() -> std::optional<std::string> {
    const double required = *answer.eexi.required;
    auto attainedAt = [&](double L, Index& index) {
      const auto [me, ae] = limitedPowers(L);
      return indexAt(me, ae, index);
    };
    const double firstPB = calculation.evaluate(range.VmsFirst).result.PDk / s.shaftEfficiency;
    double lo = firstPB / kLimitedEngineShare, hi = s.mcr;
    Index best;
    if (auto mistake = attainedAt(lo, best)) return mistake;
    if (best.attained > required) {
      answer.notes.push_back("no engine power limit meets the EEXI within the range's speeds: at " +
                             fixedDecimals(lo, 1) + " kW (" + shownNumber(best.vref) + " kn) the EEXI is " +
                             fixedDecimals(best.attained, 3) + ", above the required " + fixedDecimals(required, 3) +
                             " (--speeds widens the range)");
      return std::nullopt;
    }
    for (int k = 0; k < kMostHalvings && hi - lo > kLimitTolerance * s.mcr; ++k) {
      const double middle = 0.5 * (lo + hi);
      if (middle <= lo || middle >= hi) break;
      Index at;
      if (auto mistake = attainedAt(middle, at)) return mistake;
      if (at.attained <= required) lo = middle, best = at;
      else hi = middle;
    }
    PowerLimit limit{lo, best.vref, best.attained, cubeLawLimit(pME, answer.eedi.attained, required), false};
    if (answer.minimumPower && lo < answer.minimumPower->line) {
      answer.notes.push_back("the power limit that meets the EEXI, " + fixedDecimals(lo, 1) +
                             " kW, lies below the minimum propulsion power " +
                             fixedDecimals(answer.minimumPower->line, 1) +
                             " kW: the limit is set at the minimum, where the EEXI is not met");
      Index atLine;
      if (auto mistake = attainedAt(answer.minimumPower->line, atLine)) return mistake;
      limit = {answer.minimumPower->line, atLine.vref, atLine.attained, limit.cubeLaw, true};
    }
    answer.powerLimit = limit;
    return std::nullopt;
  };
  if (answer.eexi.required && !answer.eexi.meets)
    if (auto mistake = solveLimit()) return *mistake;
  if (s.mcrLimit && answer.minimumPower && *s.mcrLimit < answer.minimumPower->line)
    answer.notes.push_back("the engine power limit " + fixedDecimals(*s.mcrLimit, 1) +
                           " kW lies below the minimum propulsion power " +
                           fixedDecimals(answer.minimumPower->line, 1) + " kW");
  if (!answer.eedi.required)
    answer.notes.push_back(std::string("the EEDI is not required of a ") + s.type->name + " of " +
                           shownNumber(s.dwt) + " t in phase " + std::to_string(s.phase));
  if (!answer.eexi.required)
    answer.notes.push_back(std::string("the EEXI is not required of a ") + s.type->name + " of " +
                           shownNumber(s.dwt) + " t");

  // The service point: the engines at CSR with the sea margin.
  if (s.engine) {
    EngineSettings engine = *s.engine;
    engine.mcr = s.mcr;
    engine.shaftEfficiency = s.shaftEfficiency;
    auto match = matchEngine(calculation, range, engine);
    if (auto* mistake = std::get_if<std::string>(&match)) return *mistake;
    const EngineMatch& m = std::get<EngineMatch>(match);
    ServicePoint p;
    p.knots = m.service.knots;
    p.power = engine.csr();
    p.fuelPerDay = p.power * s.sfc * 24.0 / 1e6;
    p.co2PerDay = p.fuelPerDay * s.fuel->carbonFactor;
    p.co2PerNm = p.co2PerDay * 1000.0 / (24.0 * p.knots);
    answer.service = p;
  }
  return answer;
}

}  // namespace zevivad::efficiency
