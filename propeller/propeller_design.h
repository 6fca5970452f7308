#pragma once
// Choosing the propeller: the Wageningen B-series screw of least delivered
// power for the hull at a design speed and revolutions, or of a given
// diameter, or the one that makes the highest trial speed on an engine,
// each candidate computed by the whole method on its own deck (K6's Z, D,
// P and AE/A0 set, K7 to K9 the series' diagram of the screw at full
// precision, fitted as the method fits a diagram), since the method's w, t
// and etaR depend on the screw as well as its diagram.
//
// The three design conditions:
//   1. speed V and revolutions N: least PDk at V where Nk at V is N;
//   2. speed V and diameter D: least PDk at V, and the revolutions it turns;
//   3. an engine (MCR at nMCR, the match's margins): the highest trial speed
//      at CSR where Nk lies on the light-running curve,
//      (1 + LR/100) nMCR (CSR/MCR)^(1/3).
//
// The blade area is Keller's least against cavitation,
//   (AE/A0)min = (1.3 + 0.3 Z) T / ((p0 + rho g h) D^2) + K,
// T = RT / ((1 - t) Np) the thrust of one propeller at the design point
// (kN), p0 the deck's pressure at the free surface less the vapour
// pressure, h = TA - hS, g = 9.81 m/s^2, K 0.2 for one propeller and 0.1 for
// more; AE/A0 is the larger of that minimum and 0.30, the fixed point of
// that rule and T. A minimum above 1.05 lies beyond the series.
//
// The search is continuous in D and P/D, on the series itself, so that the
// optimum moves smoothly with the condition; the design is then reported
// as a designer gives a screw, D to the centimetre, P/D to three decimals
// and AE/A0 to the card's four (rounded up, so that Keller's minimum
// holds), and its values are the method's at those. The deck written for
// it holds the diagram to the card's three decimals: it is run as zevivad
// runs it and its values are given beside the design's (the card's
// rounding); on an engine its pitch is the one, to three decimals, whose
// written deck meets the light-running target as zevivad-match finds it.
//
// The largest diameter keeps the tip a clearance above the base line and
// below the waterline aft: 3 % of D, or the clearance given in metres.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "calculation/speed_result.h"
#include "sweep/base_deck.h"
#include "bseries/bseries.h"
#include "match/engine_match.h"

namespace zevivad {

inline constexpr double kKellerGravity = 9.81;  // m/s^2

struct PropellerCondition {
  enum class Kind { SpeedAndRevolutions, SpeedAndDiameter, Engine };
  Kind kind = Kind::SpeedAndRevolutions;
  double V = 0;           // kn (1, 2)
  double rpm = 0;         // 1/min (1)
  double diameter = 0;    // m (2)
  EngineSettings engine;  // (3)
};

struct PropellerBounds {
  std::vector<int> blades;                         // empty: the deck's Z
  std::optional<double> minDiameter, maxDiameter;  // m
  std::optional<double> kellerK;
  std::optional<double> tipClearance;  // m; none: kTipClearance of D
};

// The least clearance of the tip to the base line and to the waterline aft,
// as a share of D: a commonly recommended least clearance to the keel line.
inline constexpr double kTipClearance = 0.03;

// Why the condition and bounds cannot be designed for, before any deck is
// read ("--blades takes whole counts from 2 to 7"); nothing when they can.
std::optional<std::string> propellerRequestMistake(const PropellerCondition& condition, const PropellerBounds& bounds);

// One screw at its design point, on its deck.
struct PropellerCandidate {
  int Z = 0;
  double D = 0, P = 0, pitchRatio = 0, AEA0 = 0;  // as K6 holds them
  double V = 0;                                   // kn, the design point
  SpeedResult at;                                 // the method at V
  double T = 0;                                   // kN, one propeller
  double kellerMin = 0;
  std::string infeasible;  // why the screw is no design; empty for one
  bool feasible() const { return infeasible.empty(); }
};

// The screw's tip against the hull: to the base line, hS - D/2, and to the
// waterline aft, TA - hS - D/2 (m), and the least the design keeps.
struct TipClearances {
  double baseLine = 0, waterline = 0, least = 0;
};

struct PropellerDesign {
  PropellerCandidate chosen;  // at the reported D, P/D and AE/A0, on the series' own diagram
  // The chosen screw's deck as zevivad runs it (its diagram to the card's
  // decimals): V, the row at the design point, and on an engine the
  // light-running margin zevivad-match finds on it.
  PropellerCandidate written;
  std::optional<double> writtenLightRunning;
  TipClearances clearances;
  // Which bounds hold the design: "largest D; AE/A0 at Keller's minimum".
  std::string bound;
  std::vector<PropellerCandidate> byBlades;  // the best of each Z, in the order given
  std::vector<std::string> boundsByBlades;
  // The scans' candidates of every Z in the order computed: over D, or
  // over P/D for a given diameter.
  std::vector<PropellerCandidate> candidates;
  std::string deck;                         // the chosen screw's deck
  double minDiameter = 0, maxDiameter = 0;  // m, the range searched
};

// Why there is no design: one line, and whether it is a mistake of the
// request for this deck (its speed outside the range, no room for a screw,
// a blade count the deck does not give) rather than a condition that no
// screw meets (the revolutions out of reach of P/D 0.5 to 1.4 at every D,
// Keller's minimum above 1.05, the power not reached in the range).
struct NoPropeller {
  std::string message;
  bool mistake = false;
};

// The design, or why there is none. The deck must have been read through;
// deckName names it as a file.
std::variant<PropellerDesign, NoPropeller> designPropeller(const BaseDeck& base, const std::string& deckName,
                                                           const PropellerCondition& condition,
                                                           const PropellerBounds& bounds);

// The candidates as CSV: a header and one line each,
//   Z,D,P,pitchRatio,AEA0,V,PDk,Nk,J,etaO,etaD,w,t,T,kellerMin,feasible,why
std::string propellerCandidatesCsv(const std::vector<PropellerCandidate>& candidates);

}  // namespace zevivad
