#include "propeller/propeller_design.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <tuple>

#include "bseries/bseries.h"
#include "companion/prepared_deck.h"
#include "cli/program_end.h"
#include "companion/shown_number.h"
#include "sweep/study.h"
#include "files/memory_platform.h"
#include "numeric/floating_point.h"
#include "numeric/single_precision.h"

namespace zevivad {
namespace {

// Lengths and ratios on the card's grid: 0.0001, as counts of it.
constexpr double kGrid = 1e4;
using Count = long long;

// A count as the card's four decimals: 66000 -> "6.6000".
std::string fourDecimals(Count q) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%04lld", q / 10000, q % 10000);
  return text;
}

std::string metres(double x) { return fixedDecimals(x, 4); }
std::string twoDecimals(double x) { return fixedDecimals(x, 2); }

// The pitches of the series for a diameter, as counts of the grid: the
// least not below 0.5 D, the greatest not above 1.4 D.
Count leastPitch(Count Dq) {
  return static_cast<Count>(std::ceil(kBSeriesLeastPitchRatio * static_cast<double>(Dq) - 1e-9));
}
Count mostPitch(Count Dq) {
  return static_cast<Count>(std::floor(kBSeriesMostPitchRatio * static_cast<double>(Dq) + 1e-9));
}

// Why a candidate is no design, by kind, for the one line of a condition
// that no candidate meets.
enum class Why { Revolutions, Keller, Power, Fault, Deck, Series };

struct Evaluation {
  PropellerCandidate candidate;
  Why why = Why::Fault;
};

class Designer {
 public:
  Designer(const BaseDeck& base, const std::string& name, const PropellerCondition& condition, double kellerK,
           const SpeedRange& range)
      : base_(base), name_(name), condition_(condition), kellerK_(kellerK) {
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

  // The screw of Z blades, diameter Dq and pitch Pq with its blade area at
  // Keller's minimum, at its design point.
  Evaluation screw(int Z, Count Dq, Count Pq) {
    Count AEq = AEq0();
    Evaluation e;
    for (int iteration = 0; iteration < 40; ++iteration) {
      e = evaluated(Z, Dq, Pq, AEq);
      if (!e.candidate.feasible()) return e;
      const double least = e.candidate.kellerMin;
      if (least > kBSeriesMostBladeArea) {
        e.candidate.infeasible = "Keller's minimum AE/A0 = " + twoDecimals(least) + " lies above the series' 1.05";
        e.why = Why::Keller;
        return e;
      }
      const Count next = std::max(AEq0(), static_cast<Count>(std::ceil(least * kGrid)));
      if (next == AEq) return e;
      // Between two neighbours of the grid: the larger keeps cavitation off.
      if (iteration > 20 && next < AEq) return e;
      AEq = next;
    }
    return e;
  }

  // One candidate's score, lower the better: PDk, or minus the trial speed
  // on an engine; infinite for no design.
  double score(const Evaluation& e) const {
    if (!e.candidate.feasible()) return std::numeric_limits<double>::infinity();
    return condition_.kind == PropellerCondition::Kind::Engine ? -e.candidate.V : e.candidate.at.PDk;
  }

  // The screw of diameter Dq whose revolutions at the design point are the
  // target's, its pitch found by bisection on the card's grid.
  Evaluation onRevolutions(int Z, Count Dq) {
    // The revolutions first: a screw beyond Keller's minimum still turns,
    // and whether N can be reached at all is the first thing to know.
    auto turns = [](const Evaluation& e) { return e.candidate.feasible() || e.why == Why::Keller; };
    Count lo = leastPitch(Dq), hi = mostPitch(Dq);
    Evaluation low = screw(Z, Dq, lo);
    if (!turns(low)) return low;
    if (low.candidate.at.Nk < targetN_) return outOfReach(low);
    Evaluation high = screw(Z, Dq, hi);
    if (!turns(high)) return high;
    if (high.candidate.at.Nk > targetN_) return outOfReach(high);
    while (hi - lo > 1) {
      const Count mid = lo + (hi - lo) / 2;
      Evaluation m = screw(Z, Dq, mid);
      if (!turns(m)) return m;
      if (m.candidate.at.Nk > targetN_) lo = mid, low = m;
      else hi = mid, high = m;
    }
    return std::abs(low.candidate.at.Nk - targetN_) <= std::abs(high.candidate.at.Nk - targetN_) ? low : high;
  }

  std::string deckOf(const PropellerCandidate& c) const { return deckText(c.Z, count(c.D), count(c.P), count(c.AEA0)); }

 private:
  static Count AEq0() { return static_cast<Count>(std::llround(kBSeriesLeastBladeArea * kGrid)); }
  static Count count(double x) { return static_cast<Count>(std::llround(x * kGrid)); }

  Evaluation outOfReach(Evaluation e) const {
    e.candidate.infeasible = "Nk " + twoDecimals(e.candidate.at.Nk) + " 1/min at P/D " +
                             twoDecimals(e.candidate.pitchRatio) + ", not " + twoDecimals(targetN_);
    e.why = Why::Revolutions;
    return e;
  }

  std::string deckText(int Z, Count Dq, Count Pq, Count AEq) const {
    const std::vector<FieldSetting> settings = {{deckField("Z"), std::to_string(Z) + "."},
                                                {deckField("D"), fourDecimals(Dq)},
                                                {deckField("P"), fourDecimals(Pq)},
                                                {deckField("AEA0"), fourDecimals(AEq)}};
    const BSeriesScrew screw{static_cast<double>(Z), static_cast<double>(AEq) / kGrid,
                             static_cast<double>(Pq) / static_cast<double>(Dq)};
    return deckWithCards(base_.variant(settings), bseriesDiagram(screw, kMaxDiagramPoints));
  }

  Evaluation evaluated(int Z, Count Dq, Count Pq, Count AEq) {
    const auto key = std::make_tuple(Z, Dq, Pq, AEq);
    if (auto found = memo_.find(key); found != memo_.end()) return found->second;
    Evaluation e;
    PropellerCandidate& c = e.candidate;
    c.Z = Z;
    c.D = static_cast<double>(Dq) / kGrid;
    c.P = static_cast<double>(Pq) / kGrid;
    c.pitchRatio = static_cast<double>(Pq) / static_cast<double>(Dq);
    c.AEA0 = static_cast<double>(AEq) / kGrid;
    c.V = condition_.V;
    const BSeriesScrew screw{static_cast<double>(Z), c.AEA0, c.pitchRatio};
    if (auto error = bseriesRangeError(screw)) {
      c.infeasible = *error;
      e.why = Why::Series;
      return memo_[key] = e;
    }
    for (const char* symbol : {"D", "P"}) {
      std::string message;
      if (!base_.fieldText(*deckField(symbol), fourDecimals(symbol[0] == 'D' ? Dq : Pq), &message)) {
        c.infeasible = message;
        e.why = Why::Deck;
        return memo_[key] = e;
      }
    }
    MemoryFileSystem files(name_, deckText(Z, Dq, Pq, AEq));
    const TrialComputation trial;
    const bool through = withoutFault([&] {
      auto prepared = prepareDeck(files, name_);
      if (auto* end = std::get_if<DeckEnd>(&prepared)) {
        c.infeasible = "zevivad ends its deck: " +
                       (end->failure ? reportOnOneLine(failureReport(*end->failure)) : std::string(end->message));
        e.why = Why::Deck;
        return;
      }
      const PreparedDeck& deck = std::get<PreparedDeck>(prepared);
      if (condition_.kind == PropellerCondition::Kind::Engine) {
        auto found = trialSpeedAt(*deck.calculation, deck.range, condition_.engine, condition_.engine.csr());
        if (auto* mistake = std::get_if<std::string>(&found)) {
          c.infeasible = *mistake;
          e.why = Why::Power;
          return;
        }
        const MatchedSpeed& m = std::get<MatchedSpeed>(found);
        c.V = m.knots;
        c.at = m.speed.result;
      } else {
        c.at = deck.calculation->evaluate(designVms_).result;
      }
      c.T = c.at.RT / ((1.0 - c.at.t) * Np_);
      c.kellerMin = (1.3 + 0.3 * Z) * c.T / (head_ * (c.D * c.D)) + kellerK_;
    });
    if (!through) {
      c.infeasible = "the method faults on this screw";
      e.why = Why::Fault;
    }
    return memo_[key] = e;
  }

  const BaseDeck& base_;
  std::string name_;
  PropellerCondition condition_;
  double kellerK_ = 0;
  double head_ = 0, Np_ = 1, designVms_ = 0, targetN_ = 0;
  std::map<std::tuple<int, Count, Count, Count>, Evaluation> memo_;
};

// The best of a one-dimensional search over the counts [first, last]: a
// scan in at most 100 steps, then thirds of the bracket around the best
// down to neighbouring counts. Every point evaluated is kept in scanned,
// the scan's in its order, then the bracket's in theirs.
// *atEnd: -1 when the scan's best is its first point, 1 its last, else 0:
// the objective falls towards that bound, whatever the card's rounding
// makes of the last few counts before it.
template <class F>
Evaluation searched(Count first, Count last, const Designer& designer, F&& at, std::vector<Evaluation>& scanned,
                    int* atEnd) {
  std::vector<Count> grid;
  const Count steps = std::min<Count>(100, last - first);
  for (Count i = 0; i <= steps; ++i) {
    const Count q =
        steps == 0
            ? first
            : first + static_cast<Count>(std::llround(static_cast<double>(i) * static_cast<double>(last - first) /
                                                      static_cast<double>(steps)));
    if (grid.empty() || q != grid.back()) grid.push_back(q);
  }
  std::vector<Evaluation> scan;
  for (Count q : grid) scan.push_back(at(q));
  scanned.insert(scanned.end(), scan.begin(), scan.end());
  std::size_t best = 0;
  for (std::size_t i = 1; i < scan.size(); ++i)
    if (designer.score(scan[i]) < designer.score(scan[best])) best = i;
  *atEnd = grid.size() < 2 ? 0 : best == 0 ? -1 : best + 1 == grid.size() ? 1 : 0;
  if (!scan[best].candidate.feasible()) return scan[best];
  Count lo = grid[best], hi = grid[best];
  if (best > 0 && scan[best - 1].candidate.feasible()) lo = grid[best - 1];
  if (best + 1 < grid.size() && scan[best + 1].candidate.feasible()) hi = grid[best + 1];
  std::map<Count, Evaluation> seen;
  auto value = [&](Count q) -> const Evaluation& {
    auto found = seen.find(q);
    if (found == seen.end()) found = seen.emplace(q, at(q)).first;
    return found->second;
  };
  while (hi - lo > 3) {
    const Count m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (designer.score(value(m1)) <= designer.score(value(m2))) hi = m2;
    else lo = m1;
  }
  Evaluation chosen = scan[best];
  for (Count q = lo; q <= hi; ++q)
    if (designer.score(value(q)) < designer.score(chosen)) chosen = value(q);
  // The bracket's points after the scan's, each once.
  for (const auto& [q, e] : seen)
    if (std::find(grid.begin(), grid.end(), q) == grid.end()) scanned.push_back(e);
  return chosen;
}

std::string numberText(double x) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, x);
  return std::string(text, r.ptr);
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
  return std::nullopt;
}

std::variant<PropellerDesign, NoPropeller> designPropeller(const BaseDeck& base, const std::string& deckName,
                                                           const PropellerCondition& condition,
                                                           const PropellerBounds& bounds) {
  using Kind = PropellerCondition::Kind;
  if (auto mistake = propellerRequestMistake(condition, bounds)) return NoPropeller{*mistake, true};
  const InputDeck& d = base.completed();
  const SpeedRange range = speedRangeOf(d);
  if (range.neverEnds()) return NoPropeller{std::string("the deck's speed range never ends"), true};
  // On an engine each candidate's speed is found over the range's speeds:
  // a range of a study's length at most, so that a design ends.
  if (condition.kind == Kind::Engine && range.speedCount(kDefaultMaxSpeeds) > kDefaultMaxSpeeds)
    return NoPropeller{"the deck's range holds more than " + std::to_string(kDefaultMaxSpeeds) +
                           " speeds, more than a design on an engine searches",
                       true};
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
  // The tip neither below the base line nor above the still waterline aft.
  const double room = 2.0 * std::min(d.hS, d.TA - d.hS);
  PropellerDesign design;
  Count minDq = 0, maxDq = 0;
  if (condition.kind == Kind::SpeedAndDiameter) {
    minDq = maxDq = std::llround(condition.diameter * kGrid);
  } else {
    maxDq =
        bounds.maxDiameter ? std::llround(*bounds.maxDiameter * kGrid) : static_cast<Count>(std::floor(room * kGrid));
    minDq = bounds.minDiameter ? std::llround(*bounds.minDiameter * kGrid)
                               : static_cast<Count>(std::ceil(0.3 * room * kGrid));
    if (!bounds.maxDiameter && !(room > 0))
      return NoPropeller{
          "the deck leaves no room for a screw: 2 min(hS, TA - hS) = " + metres(room) + " m; give --max-diameter",
          true};
    if (maxDq < 1 || minDq < 1 || minDq >= maxDq)
      return NoPropeller{"no diameter lies between " + metres(static_cast<double>(minDq) / kGrid) + " and " +
                             metres(static_cast<double>(maxDq) / kGrid) + " m",
                         true};
  }
  design.minDiameter = static_cast<double>(minDq) / kGrid;
  design.maxDiameter = static_cast<double>(maxDq) / kGrid;
  const double kellerK = bounds.kellerK ? *bounds.kellerK : (d.Np > 1.5 ? 0.1 : 0.2);
  Designer designer(base, deckName, condition, kellerK, range);

  std::vector<Evaluation> all;
  std::optional<Evaluation> best;
  for (int Z : blades) {
    std::vector<Evaluation> scanned;
    Evaluation chosen;
    int atEnd = 0;
    if (condition.kind == Kind::SpeedAndDiameter) {
      const Count Dq = minDq;
      chosen = searched(
          leastPitch(Dq), mostPitch(Dq), designer, [&](Count P) { return designer.screw(Z, Dq, P); }, scanned, &atEnd);
    } else {
      chosen = searched(
          minDq, maxDq, designer, [&](Count D) { return designer.onRevolutions(Z, D); }, scanned, &atEnd);
    }
    all.insert(all.end(), scanned.begin(), scanned.end());
    design.byBlades.push_back(chosen.candidate);
    // Which bounds hold it.
    std::string bound;
    auto add = [&](const std::string& what) { bound += (bound.empty() ? "" : "; ") + what; };
    const Count Dq = std::llround(chosen.candidate.D * kGrid);
    const Count Pq = std::llround(chosen.candidate.P * kGrid);
    if (condition.kind != Kind::SpeedAndDiameter) {
      if (atEnd > 0 || Dq == maxDq) add("largest D");
      if (atEnd < 0 || Dq == minDq) add("least D");
      // The revolutions may need the series' last pitch as well.
      if (Pq == mostPitch(Dq)) add("P/D 1.4");
      if (Pq == leastPitch(Dq)) add("P/D 0.5");
    } else {
      if (atEnd > 0 || Pq == mostPitch(Dq)) add("P/D 1.4");
      if (atEnd < 0 || Pq == leastPitch(Dq)) add("P/D 0.5");
    }
    add(std::llround(chosen.candidate.AEA0 * kGrid) == std::llround(kBSeriesLeastBladeArea * kGrid)
            ? "AE/A0 at the series' least, 0.30"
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
    Why most = all.front().why;
    for (const auto& [why, n] : counts)
      if (n > counts[most]) most = why;
    const std::string span =
        condition.kind == Kind::SpeedAndDiameter
            ? "at D = " + metres(design.minDiameter) + " m"
            : "at every D from " + metres(design.minDiameter) + " to " + metres(design.maxDiameter) + " m";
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
  design.deck = designer.deckOf(design.chosen);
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
