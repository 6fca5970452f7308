#include "propeller/propeller_design.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#include "bseries/bseries.h"
#include "cli/program_end.h"
#include "companion/prepared_deck.h"
#include "companion/shown_number.h"
#include "files/memory_platform.h"
#include "numeric/floating_point.h"
#include "numeric/single_precision.h"
#include "sweep/study.h"

namespace zevivad {
namespace {

std::string metres(double x) { return fixedDecimals(x, 2); }
std::string twoDecimals(double x) { return fixedDecimals(x, 2); }

// The reported values: D to the centimetre, P/D to three decimals, P and
// AE/A0 to the card's four.
double toThreeDecimals(double x) { return std::round(x * 1000.0) / 1000.0; }
double toCard(double x) { return std::round(x * 1e4) / 1e4; }
double upToCard(double x) { return std::ceil(x * 1e4 - 1e-7) / 1e4; }

// A card's four decimals as the deck's field holds them: 6.6 -> "6.6000".
std::string cardText(double x) { return fixedDecimals(x, 4); }

// The least diameter any bound may give, as a share of the room the hull
// leaves for the screw: below it the method's screw is no ship's.
constexpr double kLeastDiameterShare = 0.1;
// The default least diameter, as a share of the largest.
constexpr double kDefaultLeastShare = 0.3;

// Why a candidate is no design, by kind, for the one line of a condition
// that no candidate meets.
enum class Why { Revolutions, Keller, Power, Fault, Deck, Series };

struct Evaluation {
  PropellerCandidate candidate;
  Why why = Why::Fault;
};

// The screw's diagram as the series gives it, unrounded, at the cards'
// points: J from 0.1 to 0.9 of the zero-thrust advance ratio.
void setSeriesDiagram(InputDeck& d, const BSeriesScrew& screw) {
  const BSeriesValues v = bseriesValues(screw, kMaxDiagramPoints);
  d.IJ = kMaxDiagramPoints;
  for (std::size_t i = 0; i < v.J.size(); ++i) {
    d.Jo[i] = v.J[i];
    d.KTm[i] = v.KT[i];
    d.KQm10[i] = v.KQ10[i];
  }
}

class Designer {
 public:
  Designer(const BaseDeck& base, const InputDeck& model, const PropellerCondition& condition, double kellerK,
           const SpeedRange& range)
      : base_(base), model_(model), condition_(condition), kellerK_(kellerK), range_(range) {
    const InputDeck& d = base.completed();
    head_ = d.p0 + d.rho * kKellerGravity * (d.TA - d.hS);
    Np_ = d.Np;
    if (condition.kind != PropellerCondition::Kind::Engine) designVms_ = speedInRange(range, condition.V);
    if (condition.kind == PropellerCondition::Kind::SpeedAndRevolutions) targetN_ = condition.rpm;
    if (condition.kind == PropellerCondition::Kind::Engine) {
      const EngineSettings& e = condition.engine;
      targetN_ = (1.0 + e.lightRunning / 100.0) * e.curveRevolutionsAtCsr();
    }
  }

  double targetRevolutions() const { return targetN_; }
  int evaluations() const { return evaluations_; }

  // The screw at its design point on the series' own diagram, its blade
  // area at Keller's minimum (the fixed point with its thrust), or at area
  // when given.
  Evaluation screw(int Z, double D, double PD, std::optional<double> area = std::nullopt) {
    if (area) return at(Z, D, PD, *area);
    // The fixed point of AE/A0 = max(0.30, Keller's minimum at its thrust),
    // by secant steps on the rule's change of AE/A0 once two are known.
    double AEA0 = std::clamp(lastArea_, kBSeriesLeastBladeArea, kBSeriesMostBladeArea);
    double before = 0, changeBefore = 0;
    Evaluation e;
    for (int iteration = 0; iteration < 30; ++iteration) {
      e = at(Z, D, PD, AEA0);
      if (!e.candidate.feasible()) return e;
      const double least = e.candidate.kellerMin;
      if (least > kBSeriesMostBladeArea) {
        e.candidate.infeasible = "Keller's minimum AE/A0 = " + twoDecimals(least) + " lies above the series' 1.05";
        e.why = Why::Keller;
        return e;
      }
      const double change = std::max(kBSeriesLeastBladeArea, least) - AEA0;
      if (std::fabs(change) <= 1e-9) break;
      double next = AEA0 + change;
      if (iteration > 0 && change != changeBefore) {
        const double secant = AEA0 - change * (AEA0 - before) / (change - changeBefore);
        if (secant >= kBSeriesLeastBladeArea && secant <= kBSeriesMostBladeArea) next = secant;
      }
      before = AEA0, changeBefore = change;
      AEA0 = next;
    }
    lastArea_ = AEA0;
    return e;
  }

  // One candidate's score, lower the better: PDk, or minus the trial speed
  // on an engine; infinite for no design.
  double score(const Evaluation& e) const {
    if (!e.candidate.feasible()) return std::numeric_limits<double>::infinity();
    return condition_.kind == PropellerCondition::Kind::Engine ? -e.candidate.V : e.candidate.at.PDk;
  }

  // The screw of diameter D whose revolutions at the design point are the
  // target's, its pitch ratio found on the series (regula falsi, at most
  // 60 steps).
  Evaluation onRevolutions(int Z, double D) {
    // The revolutions first: a screw beyond Keller's minimum still turns,
    // and whether N can be reached at all is the first thing to know.
    auto turns = [](const Evaluation& e) { return e.candidate.feasible() || e.why == Why::Keller; };
    double lo = kBSeriesLeastPitchRatio, hi = kBSeriesMostPitchRatio;
    Evaluation low = screw(Z, D, lo);
    if (!turns(low)) return low;
    if (low.candidate.at.Nk < targetN_) return outOfReach(low);
    Evaluation high = screw(Z, D, hi);
    if (!turns(high)) return high;
    if (high.candidate.at.Nk > targetN_) return outOfReach(high);
    double fLo = low.candidate.at.Nk - targetN_, fHi = high.candidate.at.Nk - targetN_;
    int side = 0;
    for (int step = 0; step < 60 && hi - lo > 1e-9; ++step) {
      double PD = (lo * fHi - hi * fLo) / (fHi - fLo);
      if (!(PD > lo && PD < hi)) PD = 0.5 * (lo + hi);
      Evaluation m = screw(Z, D, PD);
      if (!turns(m)) return m;
      const double f = m.candidate.at.Nk - targetN_;
      if (std::fabs(f) <= 1e-8 * targetN_) return m;
      // Illinois: the end that stays has its value halved.
      if (f > 0) {
        lo = PD, fLo = f, low = m;
        if (side == 1) fHi *= 0.5;
        side = 1;
      } else {
        hi = PD, fHi = f, high = m;
        if (side == -1) fLo *= 0.5;
        side = -1;
      }
    }
    return std::fabs(low.candidate.at.Nk - targetN_) <= std::fabs(high.candidate.at.Nk - targetN_) ? low : high;
  }

  // The deck of the screw as it is written: K6's Z, D, P and AE/A0 to the
  // card's decimals, K7 to K9 the series' diagram to the cards' three.
  std::string deckOf(const PropellerCandidate& c) const {
    const std::vector<FieldSetting> settings = {{deckField("Z"), std::to_string(c.Z) + "."},
                                                {deckField("D"), cardText(c.D)},
                                                {deckField("P"), cardText(c.P)},
                                                {deckField("AEA0"), cardText(c.AEA0)}};
    const BSeriesScrew screw{static_cast<double>(c.Z), c.AEA0, c.P / c.D};
    return deckWithCards(base_.variant(settings), bseriesDiagram(screw, kMaxDiagramPoints));
  }

  // The screw's deck as zevivad runs it, at the design point; on an
  // engine, the light-running margin zevivad-match finds on it.
  Evaluation written(const PropellerCandidate& c, const std::string& name, double* lightRunning) const {
    Evaluation e;
    e.candidate = c;
    MemoryFileSystem files(name, deckOf(c));
    const TrialComputation trial;
    const bool through = withoutFault([&] {
      auto prepared = prepareDeck(files, name);
      if (auto* end = std::get_if<DeckEnd>(&prepared)) {
        e.candidate.infeasible = "zevivad ends its deck: " + (end->failure ? reportOnOneLine(failureReport(*end->failure))
                                                                         : std::string(end->message));
        e.why = Why::Deck;
        return;
      }
      const PreparedDeck& deck = std::get<PreparedDeck>(prepared);
      if (condition_.kind == PropellerCondition::Kind::Engine) {
        auto match = matchEngine(*deck.calculation, deck.range, condition_.engine);
        if (auto* mistake = std::get_if<std::string>(&match)) {
          e.candidate.infeasible = *mistake;
          e.why = Why::Power;
          return;
        }
        const EngineMatch& m = std::get<EngineMatch>(match);
        e.candidate.V = m.trialCsr.knots;
        e.candidate.at = m.trialCsr.speed.result;
        if (lightRunning != nullptr) *lightRunning = m.lightRunning;
      } else {
        e.candidate.at = deck.calculation->evaluate(designVms_).result;
      }
      e.candidate.T = e.candidate.at.RT / ((1.0 - e.candidate.at.t) * Np_);
      e.candidate.kellerMin = (1.3 + 0.3 * c.Z) * e.candidate.T / (head_ * (c.D * c.D)) + kellerK_;
    });
    if (!through) {
      e.candidate.infeasible = "the method faults on this screw's deck";
      e.why = Why::Fault;
    }
    return e;
  }

 private:
  Evaluation outOfReach(Evaluation e) const {
    e.candidate.infeasible = "Nk " + twoDecimals(e.candidate.at.Nk) + " 1/min at P/D " +
                             twoDecimals(e.candidate.pitchRatio) + ", not " + twoDecimals(targetN_);
    e.why = Why::Revolutions;
    return e;
  }

  Evaluation at(int Z, double D, double PD, double AEA0) {
    ++evaluations_;
    Evaluation e;
    PropellerCandidate& c = e.candidate;
    c.Z = Z;
    c.D = D;
    c.P = PD * D;
    c.pitchRatio = PD;
    c.AEA0 = AEA0;
    c.V = condition_.V;
    const BSeriesScrew screw{static_cast<double>(Z), AEA0, PD};
    if (auto error = bseriesRangeError(screw)) {
      c.infeasible = *error;
      e.why = Why::Series;
      return e;
    }
    InputDeck d = model_;
    d.Z = Z;
    d.D = D;
    d.P = c.P;
    d.AEA0 = AEA0;
    setSeriesDiagram(d, screw);
    const TrialComputation trial;
    const bool through = withoutFault([&] {
      Calculation calculation(d);
      if (calculation.prepare()) {
        c.infeasible = "the method cannot fit this screw's diagram";
        e.why = Why::Deck;
        return;
      }
      if (condition_.kind == PropellerCondition::Kind::Engine) {
        // Near the last screw's speed, where the next one's lies; any other
        // as the match finds it.
        std::optional<MatchedSpeed> near;
        if (lastKnots_ > 0) near = speedNear(calculation, lastKnots_);
        if (!near) {
          auto found = trialSpeedAt(calculation, range_, condition_.engine, condition_.engine.csr());
          if (auto* mistake = std::get_if<std::string>(&found)) {
            c.infeasible = *mistake;
            e.why = Why::Power;
            return;
          }
          near = std::get<MatchedSpeed>(found);
        }
        c.V = near->knots;
        c.at = near->speed.result;
        lastKnots_ = c.V;
      } else {
        c.at = calculation.evaluate(designVms_).result;
      }
      c.T = c.at.RT / ((1.0 - c.at.t) * Np_);
      c.kellerMin = (1.3 + 0.3 * Z) * c.T / (head_ * (c.D * c.D)) + kellerK_;
    });
    if (!through) {
      c.infeasible = "the method faults on this screw";
      e.why = Why::Fault;
    } else if (c.feasible() && !(std::isfinite(c.at.PDk) && c.at.PDk > 0 && c.at.Nk > 0 && c.T > 0 && c.at.w < 1)) {
      // A screw too small for the hull: the method's operating point is no
      // ship's (a negative thrust or power, a wake of 1 or more).
      c.infeasible = "the method finds no working point for this screw";
      e.why = Why::Fault;
    }
    return e;
  }

  // The trial speed where PB reaches CSR within 0.05 kn of knots, by regula
  // falsi (Illinois) to 1e-7 kn in at most 40 steps; nothing when that
  // bracket holds no crossing within the range.
  std::optional<MatchedSpeed> speedNear(const Calculation& calculation, double knots) const {
    const EngineSettings& engine = condition_.engine;
    const double first = range_.VmsFirst / knot, last = range_.VmsLast / knot;
    auto measured = [&](double V) {
      MatchedSpeed m;
      m.knots = V;
      m.speed = calculation.evaluate(V * knot);
      m.PB = m.speed.result.PDk / engine.shaftEfficiency;
      return m;
    };
    double lo = std::max(first, knots - 0.05), hi = std::min(last, knots + 0.05);
    if (!(lo < hi)) return std::nullopt;
    MatchedSpeed low = measured(lo), high = measured(hi);
    double fLo = low.PB - engine.csr(), fHi = high.PB - engine.csr();
    if (!(fLo < 0 && fHi >= 0)) return std::nullopt;
    int side = 0;
    for (int step = 0; step < 40 && hi - lo > 1e-7; ++step) {
      double V = (lo * fHi - hi * fLo) / (fHi - fLo);
      if (!(V > lo && V < hi)) V = 0.5 * (lo + hi);
      const MatchedSpeed m = measured(V);
      const double f = m.PB - engine.csr();
      if (f == 0) return m;
      if (f < 0) {
        lo = V, fLo = f, low = m;
        if (side == -1) fHi *= 0.5;
        side = -1;
      } else {
        hi = V, fHi = f, high = m;
        if (side == 1) fLo *= 0.5;
        side = 1;
      }
    }
    return high;
  }

  const BaseDeck& base_;
  InputDeck model_;  // the base deck completed as a deck of the series' diagram is
  PropellerCondition condition_;
  double kellerK_ = 0;
  SpeedRange range_;
  double head_ = 0, Np_ = 1, designVms_ = 0, targetN_ = 0;
  double lastArea_ = kBSeriesLeastBladeArea;
  double lastKnots_ = 0;  // on an engine, the last screw's trial speed
  int evaluations_ = 0;
};

// The best of a one-dimensional search over [first, last]: a scan of
// kScan points, then golden sections of the bracket around the best, to
// within tolerance (at most 60 sections). Every point evaluated is kept in
// scanned, in the order computed. *atEnd: -1 when the best lies at first,
// 1 at last, else 0.
template <class F>
Evaluation searched(double first, double last, double tolerance, const Designer& designer, F&& at,
                    std::vector<Evaluation>& scanned, int* atEnd, double* where) {
  constexpr int kScan = 24;
  std::vector<double> grid;
  for (int i = 0; i <= kScan; ++i) grid.push_back(first + (last - first) * i / kScan);
  std::vector<Evaluation> scan;
  for (double x : grid) scan.push_back(at(x));
  scanned.insert(scanned.end(), scan.begin(), scan.end());
  std::size_t best = 0;
  for (std::size_t i = 1; i < scan.size(); ++i)
    if (designer.score(scan[i]) < designer.score(scan[best])) best = i;
  *where = grid[best];
  *atEnd = best == 0 ? -1 : best + 1 == grid.size() ? 1 : 0;
  if (!scan[best].candidate.feasible()) return scan[best];
  double lo = grid[best > 0 ? best - 1 : 0], hi = grid[std::min(best + 1, grid.size() - 1)];
  Evaluation chosen = scan[best];
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  double x1 = hi - ratio * (hi - lo), x2 = lo + ratio * (hi - lo);
  Evaluation e1 = at(x1), e2 = at(x2);
  scanned.push_back(e1);
  scanned.push_back(e2);
  for (int k = 0; k < 60 && hi - lo > tolerance; ++k) {
    if (designer.score(e1) <= designer.score(e2)) {
      hi = x2, x2 = x1, e2 = e1;
      x1 = hi - ratio * (hi - lo);
      e1 = at(x1);
      scanned.push_back(e1);
    } else {
      lo = x1, x1 = x2, e1 = e2;
      x2 = lo + ratio * (hi - lo);
      e2 = at(x2);
      scanned.push_back(e2);
    }
  }
  for (const Evaluation* e : {&e1, &e2})
    if (designer.score(*e) < designer.score(chosen)) chosen = *e, *where = e == &e1 ? x1 : x2;
  if (*atEnd != 0 && *where != (*atEnd < 0 ? first : last)) *atEnd = 0;
  return chosen;
}

std::string numberText(double x) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, x);
  return std::string(text, r.ptr);
}

// The largest diameter the hull leaves for the screw with the clearance:
// the tip clearance (m) given, or kTipClearance of D.
double largestDiameter(const InputDeck& d, const std::optional<double>& clearance) {
  const double room = std::min(d.hS, d.TA - d.hS);  // the tip's half-room to the base line and the waterline
  return clearance ? 2.0 * (room - *clearance) : room / (0.5 + kTipClearance);
}

}  // namespace

std::optional<std::string> propellerRequestMistake(const PropellerCondition& c, const PropellerBounds& b) {
  using Kind = PropellerCondition::Kind;
  auto positive = [](double x) { return x > 0 && std::isfinite(x); };
  if (c.kind != Kind::Engine && !positive(c.V)) return std::string("--speed takes knots above 0");
  if (c.kind == Kind::SpeedAndRevolutions && !positive(c.rpm))
    return std::string("--rpm takes the propeller's revolutions, above 0");
  if (c.kind == Kind::SpeedAndDiameter && !positive(c.diameter)) return std::string("--diameter takes metres above 0");
  if (c.kind == Kind::SpeedAndDiameter && (b.minDiameter || b.maxDiameter))
    return std::string("--diameter fixes D: --min-diameter and --max-diameter bound a free one");
  if (c.kind == Kind::Engine)
    if (auto mistake = engineSettingsMistake(c.engine)) return mistake;
  for (std::size_t i = 0; i < b.blades.size(); ++i) {
    if (b.blades[i] < kBSeriesLeastBlades || b.blades[i] > kBSeriesMostBlades)
      return std::string("--blades takes blade counts of the series, 2 to 7");
    for (std::size_t j = 0; j < i; ++j)
      if (b.blades[j] == b.blades[i]) return "--blades names " + std::to_string(b.blades[i]) + " twice";
  }
  if (b.minDiameter && !positive(*b.minDiameter)) return std::string("--min-diameter takes metres above 0");
  if (b.maxDiameter && !positive(*b.maxDiameter)) return std::string("--max-diameter takes metres above 0");
  if (b.minDiameter && b.maxDiameter && !(*b.minDiameter < *b.maxDiameter))
    return std::string("--min-diameter must lie below --max-diameter");
  if (b.minDiameter && *b.minDiameter >= 100) return std::string("--min-diameter takes less than 100 m");
  if (b.maxDiameter && *b.maxDiameter >= 100) return std::string("--max-diameter takes less than 100 m");
  if (c.kind == Kind::SpeedAndDiameter && c.diameter >= 100) return std::string("--diameter takes less than 100 m");
  if (b.kellerK && !(*b.kellerK >= 0 && *b.kellerK <= 1)) return std::string("--keller-k takes 0 to 1");
  if (b.tipClearance && !(*b.tipClearance >= 0 && *b.tipClearance < 10))
    return std::string("--tip-clearance takes 0 to less than 10 m");
  return std::nullopt;
}

std::variant<PropellerDesign, NoPropeller> designPropeller(const BaseDeck& base, const std::string& deckName,
                                                           const PropellerCondition& condition,
                                                           const PropellerBounds& bounds) {
  using Kind = PropellerCondition::Kind;
  if (auto mistake = propellerRequestMistake(condition, bounds)) return NoPropeller{*mistake, true};
  const InputDeck& d = base.completed();
  const SpeedRange range = speedRangeOf(d);
  if (range.empty()) return NoPropeller{std::string("the deck's speed range holds no speed"), true};
  if (range.neverEnds()) return NoPropeller{std::string("the deck's speed range never ends"), true};
  if (condition.kind != Kind::Engine) {
    auto traced = tracedSpeeds(range, {condition.V});
    if (auto* mistake = std::get_if<std::string>(&traced)) return NoPropeller{*mistake, true};
  }
  if (!(d.Np > 0)) return NoPropeller{"the deck's Np = " + shownNumber(d.Np) + " gives no propeller", true};
  std::vector<int> blades = bounds.blades;
  if (blades.empty()) {
    if (!(d.Z >= kBSeriesLeastBlades && d.Z <= kBSeriesMostBlades) || d.Z != std::floor(d.Z))
      return NoPropeller{
          "the deck's Z = " + shownNumber(d.Z) + " is no blade count of the series (2 to 7): give --blades", true};
    blades.push_back(static_cast<int>(d.Z));
  }
  // The tip neither below the base line nor above the still waterline aft,
  // with the clearance kept.
  const double room = 2.0 * std::min(d.hS, d.TA - d.hS);
  const double largest = largestDiameter(d, bounds.tipClearance);
  if (!(room > 0))
    return NoPropeller{"the deck leaves no room for a screw: 2 min(hS, TA - hS) = " + metres(room) + " m", true};
  const double least = kLeastDiameterShare * room;
  auto outside = [&](const char* option, double D, double high) -> std::optional<NoPropeller> {
    if (D >= least && D <= high) return std::nullopt;
    return NoPropeller{std::string(option) + " takes " + metres(least) + " to " + metres(high) +
                           " m on this deck (a tenth of 2 min(hS, TA - hS) = " + metres(room) +
                           " m to the room for the tip" + (high < room ? " with its clearance" : "") + ")",
                       true};
  };
  PropellerDesign design;
  double minD = 0, maxD = 0;
  if (condition.kind == Kind::SpeedAndDiameter) {
    if (auto refused = outside("--diameter", condition.diameter, room)) return *refused;
    minD = maxD = condition.diameter;
  } else {
    if (!(largest >= least))
      return NoPropeller{"the deck leaves no room for a screw with its tip clearance: at most " + metres(largest) +
                             " m; give --tip-clearance",
                         true};
    if (bounds.maxDiameter)
      if (auto refused = outside("--max-diameter", *bounds.maxDiameter, room)) return *refused;
    if (bounds.minDiameter)
      if (auto refused = outside("--min-diameter", *bounds.minDiameter, room)) return *refused;
    maxD = bounds.maxDiameter ? *bounds.maxDiameter : largest;
    minD = bounds.minDiameter ? *bounds.minDiameter : kDefaultLeastShare * largest;
    if (!(minD < maxD))
      return NoPropeller{"no diameter lies between " + metres(minD) + " and " + metres(maxD) + " m", true};
  }
  design.minDiameter = minD;
  design.maxDiameter = maxD;
  const double kellerK = bounds.kellerK ? *bounds.kellerK : (d.Np > 1.5 ? 0.1 : 0.2);

  // The base deck completed as the deck of a screw of the series is: its
  // diagram of the cards' points, the polynomials' degree for them.
  InputDeck model;
  {
    PropellerCandidate nominal;
    nominal.Z = blades.front();
    nominal.D = toCard(maxD);
    nominal.P = toCard(maxD);
    nominal.AEA0 = 0.7;
    const std::vector<FieldSetting> settings = {{deckField("Z"), std::to_string(nominal.Z) + "."},
                                                {deckField("D"), cardText(nominal.D)},
                                                {deckField("P"), cardText(nominal.P)},
                                                {deckField("AEA0"), cardText(nominal.AEA0)}};
    const BSeriesScrew screw{static_cast<double>(nominal.Z), nominal.AEA0, 1.0};
    MemoryFileSystem files(deckName, deckWithCards(base.variant(settings), bseriesDiagram(screw, kMaxDiagramPoints)));
    auto loaded = loadDeckToRun(files, deckName);
    if (auto* end = std::get_if<DeckEnd>(&loaded))
      return NoPropeller{"zevivad ends the deck of a screw: " +
                             (end->failure ? reportOnOneLine(failureReport(*end->failure)) : std::string(end->message)),
                         true};
    model = std::get<LoadedDeck>(loaded).deck;
  }
  Designer designer(base, model, condition, kellerK, range);
  const bool overPitch = condition.kind == Kind::SpeedAndDiameter;

  // The screw reported: D to the centimetre (within the bounds), P/D to
  // three decimals, P and AE/A0 to the card's four (the blade area rounded
  // up, Keller's minimum at the rounded screw's thrust), its values the
  // method's at those on the series' diagram.
  auto reported = [&](int Z, double D, double PD) {
    const double P = toCard(toThreeDecimals(PD) * D);
    double AEA0 = upToCard(std::max(kBSeriesLeastBladeArea, designer.screw(Z, D, P / D).candidate.kellerMin));
    Evaluation e;
    for (int k = 0; k < 10; ++k) {
      e = designer.screw(Z, D, P / D, AEA0);
      if (!e.candidate.feasible()) break;
      const double needed = upToCard(std::max(kBSeriesLeastBladeArea, e.candidate.kellerMin));
      if (needed <= AEA0) break;
      AEA0 = needed;
    }
    e.candidate.pitchRatio = toThreeDecimals(PD);
    e.candidate.P = P;
    return e;
  };

  std::vector<Evaluation> all;
  std::optional<Evaluation> best;
  for (int Z : blades) {
    std::vector<Evaluation> scanned;
    int atEnd = 0;
    double where = 0;
    Evaluation chosen;
    if (overPitch) {
      const double D = minD;
      chosen = searched(
          kBSeriesLeastPitchRatio, kBSeriesMostPitchRatio, 1e-5, designer,
          [&](double PD) { return designer.screw(Z, D, PD); }, scanned, &atEnd, &where);
      if (chosen.candidate.feasible()) {
        // The better of the two pitch ratios of three decimals about it.
        const double down = std::max(kBSeriesLeastPitchRatio, std::floor(where * 1000.0) / 1000.0);
        const double up = std::min(kBSeriesMostPitchRatio, std::ceil(where * 1000.0) / 1000.0);
        Evaluation a = reported(Z, D, down), b = reported(Z, D, up);
        chosen = designer.score(b) < designer.score(a) ? b : a;
      }
    } else {
      chosen = searched(
          minD, maxD, 1e-4, designer, [&](double D) { return designer.onRevolutions(Z, D); }, scanned, &atEnd,
          &where);
      if (chosen.candidate.feasible()) {
        // The better of the two diameters to the centimetre about it, each
        // with its pitch on the revolutions.
        std::optional<Evaluation> roundedBest;
        for (double D : {std::floor(where * 100.0) / 100.0, std::ceil(where * 100.0) / 100.0}) {
          D = std::clamp(D, std::ceil(minD * 100.0 - 1e-9) / 100.0, std::floor(maxD * 100.0 + 1e-9) / 100.0);
          const Evaluation on = designer.onRevolutions(Z, D);
          if (!on.candidate.feasible()) continue;
          Evaluation e = reported(Z, D, on.candidate.pitchRatio);
          if (!roundedBest || designer.score(e) < designer.score(*roundedBest)) roundedBest = e;
        }
        if (roundedBest) chosen = *roundedBest;
      }
    }
    // The screw as reported, after the search's.
    if (chosen.candidate.feasible()) scanned.push_back(chosen);
    all.insert(all.end(), scanned.begin(), scanned.end());
    design.byBlades.push_back(chosen.candidate);
    // Which bounds hold it.
    std::string bound;
    auto add = [&](const std::string& what) { bound += (bound.empty() ? "" : "; ") + what; };
    if (!overPitch) {
      if (atEnd > 0) add(bounds.maxDiameter ? "largest D" : "largest D (the tip's clearance)");
      if (atEnd < 0) add("least D");
      if (chosen.candidate.pitchRatio >= kBSeriesMostPitchRatio - 5e-4) add("P/D 1.4");
      if (chosen.candidate.pitchRatio <= kBSeriesLeastPitchRatio + 5e-4) add("P/D 0.5");
    } else {
      if (atEnd > 0) add("P/D 1.4");
      if (atEnd < 0) add("P/D 0.5");
    }
    add(chosen.candidate.AEA0 <= kBSeriesLeastBladeArea + 5e-5 ? "AE/A0 at the series' least, 0.30"
                                                                : "AE/A0 at Keller's minimum");
    design.boundsByBlades.push_back(bound);
    if (chosen.candidate.feasible() && (!best || designer.score(chosen) < designer.score(*best))) {
      best = chosen;
      design.bound = bound;
    }
  }
  for (const Evaluation& e : all) design.candidates.push_back(e.candidate);
  if (!best) {
    // The reason most candidates share names the condition's failure.
    std::map<Why, int> counts;
    for (const Evaluation& e : all) ++counts[e.why];
    // A screw that turns N but needs more blade area than the series has
    // came nearest: Keller's, where any did. A screw the method finds no
    // working point for says least: another reason, where any is, names
    // the condition's failure.
    Why most = all.front().why;
    for (const auto& [why, n] : counts)
      if (most == Why::Fault || (why != Why::Fault && n > counts[most])) most = why;
    if (counts.count(Why::Keller)) most = Why::Keller;
    const std::string span = overPitch ? "at D = " + metres(design.minDiameter) + " m"
                                       : "at every D from " + metres(design.minDiameter) + " to " +
                                             metres(design.maxDiameter) + " m";
    switch (most) {
      case Why::Revolutions:
        return NoPropeller{(condition.kind == Kind::Engine ? "the light-running revolutions " : std::string()) +
                           "N = " + twoDecimals(designer.targetRevolutions()) +
                           " 1/min is out of reach of P/D 0.5 to 1.4 " + span};
      case Why::Keller:
        return NoPropeller{"Keller's minimum AE/A0 lies above the series' 1.05 " + span};
      case Why::Power:
      case Why::Deck:
      case Why::Series:
        for (const Evaluation& e : all)
          if (e.why == most) return NoPropeller{e.candidate.infeasible + " " + span};
        break;
      case Why::Fault:
        break;
    }
    return NoPropeller{"the method faults on every screw " + span};
  }
  design.chosen = best->candidate;
  // The deck written, run as zevivad runs it; on an engine, a pitch one
  // thousandth lower at a time until zevivad-match on the deck finds the
  // light-running target met.
  double margin = 0;
  Evaluation written = designer.written(design.chosen, deckName, &margin);
  if (condition.kind == Kind::Engine) {
    for (int k = 0; k < 50 && written.candidate.feasible() &&
                    !meetsLightRunning(margin, condition.engine.lightRunning) &&
                    design.chosen.pitchRatio > kBSeriesLeastPitchRatio;
         ++k) {
      const Evaluation lower = reported(design.chosen.Z, design.chosen.D, design.chosen.pitchRatio - 0.001);
      if (!lower.candidate.feasible()) break;
      design.chosen = lower.candidate;
      written = designer.written(design.chosen, deckName, &margin);
    }
    design.writtenLightRunning = margin;
  }
  design.written = written.candidate;
  design.deck = designer.deckOf(design.chosen);
  const double clearance = bounds.tipClearance ? *bounds.tipClearance : kTipClearance * design.chosen.D;
  design.clearances = {d.hS - design.chosen.D / 2.0, d.TA - d.hS - design.chosen.D / 2.0,
                       overPitch ? 0.0 : clearance};
  return design;
}

std::string propellerCandidatesCsv(const std::vector<PropellerCandidate>& candidates) {
  std::string out = "Z,D,P,pitchRatio,AEA0,V,PDk,Nk,J,etaO,etaD,w,t,T,kellerMin,feasible,why\n";
  for (const PropellerCandidate& c : candidates) {
    out += std::to_string(c.Z);
    for (double x : {c.D, c.P, c.pitchRatio, c.AEA0, c.V}) out.append(",").append(numberText(x));
    if (c.at.V != 0 || c.feasible()) {
      for (double x : {c.at.PDk, c.at.Nk, c.at.J, c.at.etaO, c.at.etaD, c.at.w, c.at.t, c.T, c.kellerMin})
        out.append(",").append(numberText(x));
    } else {
      out += ",,,,,,,,,";
    }
    out += c.feasible() ? ",yes," : ",no,";
    // The reason as one CSV field.
    std::string why = c.infeasible;
    if (why.find_first_of(",\"") != std::string::npos) {
      std::string quoted = "\"";
      for (char ch : why) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      why = quoted + "\"";
    }
    out += why + "\n";
  }
  return out;
}

}  // namespace zevivad
