// zevivad-propeller run as a program: the screw it chooses is no worse than
// the best of a brute-force grid over D and P/D computed here on the method,
// its deck reproduces what it reports, and the conditions no screw meets
// end as they must.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "sweep/base_deck.h"
#include "bseries/bseries.h"
#include "companion/prepared_deck.h"
#include "files/memory_platform.h"
#include "numeric/floating_point.h"
#include "numeric/single_precision.h"
#include "tests/fixtures/deck_text.h"
#include "tests/fixtures/program_run.h"

namespace zevivad {
namespace {

using fixtures::Outcome;
using fixtures::RunDirectory;
using Json = nlohmann::json;
namespace fs = std::filesystem;

const char* const kPropeller = ZEVIVAD_PROPELLER_BINARY;

// Gives a number as the card fields hold it, so the tests can compare text with the deck and read
// back the same rounded value.
std::string fourDecimals(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", x);
  return text;
}

// The method at V (kn) on the deck with the B-series screw (Z, D, P/D,
// AE/A0) put in as a designer would; nothing when it faults.
std::optional<SpeedResult> withScrew(const BaseDeck& base, const std::string& name, int Z, double D, double PD,
                                     double AEA0, double V) {
  // The diagram is computed from the rounded numbers read back from the text, so it belongs to the
  // very screw the deck states. With D 5.8356 and P/D 0.749 the pitch is written as 4.3709, and
  // the ratio used becomes 0.749006.
  const std::string Dt = fourDecimals(D), Pt = fourDecimals(PD * D), At = fourDecimals(AEA0);
  const double Dr = std::stod(Dt), Pr = std::stod(Pt);
  const std::string deck = deckWithCards(base.variant({{deckField("Z"), std::to_string(Z) + "."},
                                                       {deckField("D"), Dt},
                                                       {deckField("P"), Pt},
                                                       {deckField("AEA0"), At}}),
                                         bseriesDiagram(BSeriesScrew{double(Z), std::stod(At), Pr / Dr}, 13));
  // The deck lives in memory alone, which lets the grid below try thousands of screws without a
  // file for each.
  MemoryFileSystem files(name, deck);
  std::optional<SpeedResult> result;
  const TrialComputation trial;
  // There are two ways to an empty result: a fault during the calculation makes withoutFault
  // return false, and a deck that prepareDeck does not accept leaves result unset. Callers skip
  // the screw in both cases.
  if (!withoutFault([&] {
        auto prepared = prepareDeck(files, name);
        if (auto* p = std::get_if<PreparedDeck>(&prepared))
          result = p->calculation->evaluate(speedInRange(p->range, V)).result;
      }))
    return std::nullopt;
  return result;
}

// How far the cards' three decimals of the diagram move the method's PDk
// of a screw, either way.
constexpr double kCardRounding = 0.006;

// The speed and revolutions stay text because they are passed on as program arguments; the tests
// convert them where they calculate.
struct Design {
  const char* deck;
  const char* V;
  const char* rpm;
};

TEST(Propeller, NoWorseThanTheBestOfABruteForceGrid) {
  for (const Design& ship : {Design{"container_ship.dat", "20", "145"}, Design{"single_point.dat", "14", "90"},
                             Design{"twin_screw.dat", "24", "230"}}) {
    SCOPED_TRACE(ship.deck);
    RunDirectory dir;
    dir.copyDeck(ship.deck);
    const Outcome o = dir.runProgram(kPropeller, "",
                                     {"--speed", ship.V, "--rpm", ship.rpm, "--json", "--deck", "new.dat", ship.deck});
    ASSERT_EQ(o.status, 0) << o.err;
    const Json j = Json::parse(o.out);
    std::string failure;
    const auto base = BaseDeck::parse(fixtures::deckText(ship.deck), ship.deck, &failure);
    ASSERT_TRUE(base) << failure;
    const InputDeck& d = base->completed();
    const double N = std::stod(ship.rpm), V = std::stod(ship.V);
    const int Z = j["Z"];
    const double AEA0 = j["AEA0"];
    // Up to the largest D whose tip keeps 3 % of D to the base line and the waterline.
    const double room = std::min(d.hS, d.TA - d.hS) / 0.53;
    double best = std::numeric_limits<double>::infinity();
    int near = 0;
    // Every 2 cm of D; at each the pitch ratios of a thousandth about those
    // where Nk passes N on a coarse scan.
    for (double D = 0.3 * room; D <= room; D += 0.02) {
      std::vector<double> pitches;
      std::optional<double> before;
      for (double PD = 0.5; PD <= 1.4 + 1e-9; PD += 0.05) {
        const auto r = withScrew(*base, ship.deck, Z, D, PD, AEA0, V);
        const double Nk = r ? r->Nk : 0;
        if (before && (*before - N) * (Nk - N) <= 0)
          for (double fine = PD - 0.05; fine <= PD + 1e-9; fine += 0.001) pitches.push_back(fine);
        before = Nk;
      }
      for (double PD : pitches) {
        const auto r = withScrew(*base, ship.deck, Z, D, PD, AEA0, V);
        if (!r || std::abs(r->Nk - N) > 0.002 * N) continue;
        // Keller's criterion met as the design meets it: the blade area no
        // less than the screw's own minimum.
        const double thrust = r->RT / ((1 - r->t) * d.Np);
        const double K = d.Np > 1.5 ? 0.1 : 0.2;
        if ((1.3 + 0.3 * Z) * thrust / ((d.p0 + d.rho * 9.81 * (d.TA - d.hS)) * (D * D)) + K > AEA0) continue;
        ++near;
        best = std::min(best, r->PDk);
      }
    }
    ASSERT_GE(near, 3);
    // The grid's decks hold the diagram to the cards' three decimals, whose
    // rounding moves PDk by some tenths of a per cent either way; the
    // design, on the series itself, is not beaten by more.
    EXPECT_LE(j["PDk"].get<double>(), best * (1 + kCardRounding));
    EXPECT_LE(j["asWritten"]["PDk"].get<double>(), best * (1 + kCardRounding));
    EXPECT_NEAR(j["Nk"].get<double>(), N, 0.002 * N);
    // Reported as a designer gives a screw: D to the centimetre, P/D to three decimals.
    EXPECT_EQ(j["D"].get<double>(), std::round(j["D"].get<double>() * 100) / 100);
    EXPECT_EQ(j["pitchRatio"].get<double>(), std::round(j["pitchRatio"].get<double>() * 1000) / 1000);
    // Keller's minimum again from the thrust reported, and the blade area
    // the least of the card's grid above it.
    const double T = j["T"], D = j["D"];
    const double K = d.Np > 1.5 ? 0.1 : 0.2;
    const double least = (1.3 + 0.3 * Z) * T / ((d.p0 + d.rho * 9.81 * (d.TA - d.hS)) * (D * D)) + K;
    EXPECT_EQ(j["kellerMin"].get<double>(), least);
    EXPECT_GE(AEA0, std::max(0.30, least) - 1e-12);
    EXPECT_LT(AEA0 - std::max(0.30, least), 1e-4);
    EXPECT_EQ(T, j["T"].get<double>());
    // The deck written gives what is reported of it, the trace at V; the
    // design on the series' own diagram differs from it by the card's
    // rounding of the diagram alone.
    const Outcome t = dir.runProgram(ZEVIVAD_TRACE_BINARY, "", {"--json", "--speed", ship.V, "new.dat"});
    ASSERT_EQ(t.status, 0) << t.err;
    std::map<std::string, double> at;
    const Json traced = Json::parse(t.out);
    for (const Json& q : traced["speeds"][0]["quantities"]) at[q["name"]] = q["value"];
    for (const Json& q : traced["quantities"])  // t is the hull's, the same at every speed
      if (q["name"] == "t") at["t"] = q["value"];
    for (const char* q : {"PDk", "Nk"}) EXPECT_EQ(at[q], j["asWritten"][q].get<double>()) << q;
    for (const char* q : {"PDk", "Nk", "J", "etaO", "etaD", "w", "t"})
      EXPECT_NEAR(at[q], j[q].get<double>(), 0.01 * std::fabs(at[q])) << q;
  }
}

TEST(Propeller, TheDeckRunsThroughZevivadWithTheReportedRow) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o = dir.runProgram(
      kPropeller, "", {"--speed", "20", "--rpm", "145", "--json", "--deck", "new.dat", "container_ship.dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Json j = Json::parse(o.out);
  const std::string deck = dir.get("new.dat");
  // Only K6 to K9 changed; K6 as the card's fields hold the screw.
  const std::string before = fixtures::deckText("container_ship.dat");
  EXPECT_EQ(deck.substr(0, deck.find("   1.   4.")), before.substr(0, before.find("   1.   4.")));
  EXPECT_NE(
      deck.find(fourDecimals(j["D"]) + "       3.3    " + fourDecimals(j["P"]) + "    " + fourDecimals(j["AEA0"])),
      std::string::npos)
      << deck;
  const Outcome run = dir.runProgram(ZEVIVAD_BINARY, "new.dat\n", {});
  ASSERT_EQ(run.status, 0) << run.err;
  // The scratch file's row of 20 kn: the 7th speed of 14 to 22.
  const std::vector<std::string> words = fixtures::scratchWords(dir.get("ZEVIVAD.TMP"));
  ASSERT_GE(words.size(), 27u * 7);
  const std::size_t row = 27 * 6;
  EXPECT_EQ(std::stod(words[row]), 20.0);
  const Json& written = j["asWritten"];
  EXPECT_NEAR(std::stod(words[row + 26]), written["PDk"].get<double>(), 1e-12 * written["PDk"].get<double>());
  EXPECT_NEAR(std::stod(words[row + 24]), written["Nk"].get<double>(), 1e-12 * written["Nk"].get<double>());
}

TEST(Propeller, AGivenDiameterTakesTheBestPitchOfTheGrid) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o =
      dir.runProgram(kPropeller, "", {"--speed", "20", "--diameter", "6.2", "--json", "container_ship.dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Json j = Json::parse(o.out);
  EXPECT_EQ(j["D"], 6.2);
  std::string failure;
  const auto base = BaseDeck::parse(fixtures::deckText("container_ship.dat"), "container_ship.dat", &failure);
  double best = std::numeric_limits<double>::infinity();
  for (double PD = 0.5; PD <= 1.4; PD += 0.005)
    if (auto r = withScrew(*base, "container_ship.dat", 4, 6.2, PD, j["AEA0"], 20)) best = std::min(best, r->PDk);
  EXPECT_LE(j["PDk"].get<double>(), best * (1 + kCardRounding));
}

TEST(Propeller, OnAnEngineTheScrewRunsLightByTheMargin) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o = dir.runProgram(
      kPropeller, "", {"--mcr", "25000", "--rpm", "145", "--json", "--deck", "new.dat", "container_ship.dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Json j = Json::parse(o.out);
  // zevivad-match on the screw's deck: its trial speed at CSR is the one
  // reported of the deck, and the margin meets the target, no warning said.
  const Outcome m = dir.runProgram(ZEVIVAD_MATCH_BINARY, "", {"--mcr", "25000", "--rpm", "145", "--json", "new.dat"});
  ASSERT_EQ(m.status, 0) << m.err;
  const Json match = Json::parse(m.out);
  EXPECT_EQ(match["trialCsr"]["V"], j["asWritten"]["V"]);
  EXPECT_EQ(match["trialCsr"]["Nk"], j["asWritten"]["Nk"]);
  EXPECT_EQ(match["lightRunning"]["achieved"], j["asWritten"]["lightRunning"]);
  EXPECT_GE(match["lightRunning"]["achieved"].get<double>(), 5.0);
  EXPECT_LT(match["lightRunning"]["achieved"].get<double>(), 5.3);
  for (const Json& w : match["warnings"]) EXPECT_EQ(w.get<std::string>().find("light-running"), std::string::npos) << w;
}

TEST(Propeller, SeveralBladeCountsGiveTheBestOfEach) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o = dir.runProgram(
      kPropeller, "", {"--speed", "20", "--rpm", "145", "--blades", "3,4,5", "--json", "container_ship.dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Json j = Json::parse(o.out);
  ASSERT_EQ(j["byBlades"].size(), 3u);
  double least = std::numeric_limits<double>::infinity();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(j["byBlades"][k]["Z"], 3 + k);
    least = std::min(least, j["byBlades"][k]["PDk"].get<double>());
  }
  EXPECT_EQ(j["PDk"], least);
  // The deck's own count alone gives the same screw as its entry.
  const Outcome four =
      dir.runProgram(kPropeller, "", {"--speed", "20", "--rpm", "145", "--json", "container_ship.dat"});
  Json alone = Json::parse(four.out);
  Json entry = j["byBlades"][1];
  for (const char* whole : {"clearances", "asWritten"}) alone.erase(whole);
  EXPECT_EQ(alone, entry);
}

TEST(Propeller, TheBoundThatHoldsTheDesignIsNamed) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  // Below the free optimum of 5.84 m the largest diameter holds it.
  const Outcome o = dir.runProgram(
      kPropeller, "", {"--speed", "20", "--rpm", "145", "--max-diameter", "5.5", "--json", "container_ship.dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Json j = Json::parse(o.out);
  // The limits in force are joined with a semicolon, so the text also shows that the blade area is
  // held at the same time as the diameter.
  EXPECT_EQ(j["bound"], "largest D; AE/A0 at Keller's minimum");
  EXPECT_LE(j["D"].get<double>(), 5.5);
  // The search may stop a little short of the limit, but within 1 %: from 5.445 to 5.5 m.
  EXPECT_GE(j["D"].get<double>(), 5.5 * 0.99);
  // Free, only the blade area is held.
  const Outcome free =
      dir.runProgram(kPropeller, "", {"--speed", "20", "--rpm", "145", "--json", "container_ship.dat"});
  EXPECT_EQ(Json::parse(free.out)["bound"], "AE/A0 at Keller's minimum");
}

TEST(Propeller, TheTableHoldsTheCandidatesAndKellersKIsTheOneGiven) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o = dir.runProgram(kPropeller, "",
                                   {"--speed", "20", "--rpm", "145", "--keller-k", "0.15", "--json", "--table",
                                    "screws.csv", "container_ship.dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Json j = Json::parse(o.out);
  const std::vector<std::string> lines = fixtures::splitLines(dir.get("screws.csv"));
  ASSERT_GT(lines.size(), 25u);  // the scan's 25, the bracket's and the screw reported
  EXPECT_EQ(lines[0], "Z,D,P,pitchRatio,AEA0,V,PDk,Nk,J,etaO,etaD,w,t,T,kellerMin,feasible,why");
  bool chosen = false;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const auto f = fixtures::splitFields(lines[k]);
    ASSERT_GE(f.size(), 17u) << lines[k];  // a why with a comma is one quoted field
    EXPECT_TRUE(f[15] == "yes" || f[15] == "no") << lines[k];
    EXPECT_EQ(f[15] == "yes", lines[k].back() == ',') << lines[k];
    if (f[15] == "yes" && std::stod(f[1]) == j["D"].get<double>() && std::stod(f[2]) == j["P"].get<double>())
      chosen = chosen || std::stod(f[6]) == j["PDk"].get<double>();
  }
  EXPECT_TRUE(chosen);
  // K as given, not the 0.2 of one propeller.
  std::string failure;
  const auto base = BaseDeck::parse(fixtures::deckText("container_ship.dat"), "container_ship.dat", &failure);
  const InputDeck& d = base->completed();
  const double T = j["T"], D = j["D"];
  EXPECT_EQ(j["kellerMin"].get<double>(),
            (1.3 + 0.3 * 4) * T / ((d.p0 + d.rho * 9.81 * (d.TA - d.hS)) * (D * D)) + 0.15);
}

TEST(Propeller, ConditionsNoScrewMeetsAndMistakes) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"--speed", "20", "--rpm", "1450"}, 1, "N = 1450.00 1/min is out of reach of P/D 0.5 to 1.4 at every D from"},
      {{"--speed", "20", "--rpm", "14"}, 1, "out of reach"},
      {{"--speed", "20", "--rpm", "145", "--keller-k", "0.9"},
       1,
       "Keller's minimum AE/A0 lies above the series' 1.05 at every D from 1.87 to 6.23 m"},
      {{"--speed", "20", "--rpm", "145", "--max-diameter", "2.5"}, 1, "N = 145.00 1/min is out of reach"},
      {{"--mcr", "90000", "--rpm", "145"}, 1, "PB = 81000.0 kW lies above the range's"},
      {{"--speed", "24", "--rpm", "145"}, 2, "24 kn lies outside the deck's range (14 to 22 kn)"},
      {{"--speed", "20", "--rpm", "145", "--min-diameter", "7"}, 2, "--min-diameter takes 0.66 to 6.60 m on this deck"},
      {{"--speed", "20", "--rpm", "145", "--min-diameter", "6.5"}, 2, "no diameter lies between 6.50 and 6.23 m"},
      {{"--speed", "20"}, 2, "give --speed V with --rpm N or --diameter D"},
      {{"--speed", "20", "--rpm", "145", "--blades", "4,8"}, 2, "--blades takes blade counts of the series, 2 to 7"},
      {{"--speed", "20", "--diameter", "6", "--max-diameter", "7"}, 2, "--diameter fixes D"},
      {{"--speed", "20", "--rpm", "145", "--sea-margin", "10"}, 2, "--sea-margin goes with --mcr"},
      {{"--speed", "20", "--rpm", "145", "--deck", "container_ship.dat"}, 2, "is the deck itself"},
      // Diameters no ship's screw has, and a count beyond 32 bits.
      {{"--speed", "20", "--diameter", "1e-5"}, 2, "--diameter takes 0.66 to 6.60 m on this deck"},
      {{"--speed", "20", "--diameter", "0.01"}, 2, "--diameter takes 0.66 to 6.60 m on this deck"},
      {{"--speed", "20", "--diameter", "99.9999"}, 2, "--diameter takes 0.66 to 6.60 m on this deck"},
      {{"--speed", "20", "--rpm", "145", "--blades", "4294967300"}, 2, "--blades takes blade counts of the series"},
      {{"--mcr", "25000", "--rpm", "145", "--shaft-efficiency", "4.9e-324"}, 2, "--shaft-efficiency takes 0.5 to 1"},
      {{"--mcr", "25000", "--rpm", "145", "--sea-margin", "1000"}, 2, "--sea-margin takes 0 to 100 %"},
      // Outputs checked before the work: one file for two, a directory that is none.
      {{"--speed", "20", "--rpm", "145", "--deck", "same.txt", "--table", "same.txt", "-o", "same.txt"},
       2,
       "is also"},
      {{"--speed", "20", "--rpm", "145", "--deck", "ok.dat", "-o", "nodir/x"}, 2, "-o nodir/x: no directory nodir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    RunDirectory dir;
    dir.copyDeck("container_ship.dat");
    std::vector<std::string> arguments = c.arguments;
    if (arguments.size() >= 2 && arguments[arguments.size() - 2] == "--dv") {
      arguments.resize(arguments.size() - 2);
      dir.put("container_ship.dat",
              fixtures::withCard(fixtures::deckText("container_ship.dat"), 2,
                                 "     1.025                                     14.       22.    0.0001"));
    }
    arguments.push_back("container_ship.dat");
    const Outcome o = dir.runProgram(kPropeller, "", arguments);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.out, "");
    for (const char* written : {"same.txt", "ok.dat"}) EXPECT_FALSE(dir.has(written)) << written;
  }
  // A read-only file is not replaced.
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  dir.put("kept.txt", "kept");
  fs::permissions(dir / "kept.txt", fs::perms::owner_read);
  const Outcome o = dir.runProgram(kPropeller, "", {"--speed", "20", "--rpm", "145", "-o", "kept.txt", "container_ship.dat"});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("may not be written"), std::string::npos) << o.err;
  EXPECT_EQ(dir.get("kept.txt"), "kept");
}

// The design moves a little with the condition, never by a jump: a
// hundredth of a knot moves D by a centimetre or two at most; and bounds
// inside the default ones never find a screw of less PDk.
TEST(Propeller, ASmallChangeOfTheConditionMovesTheDesignALittle) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  auto design = [&](const std::string& V, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--speed", V, "--rpm", "145", "--json"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("container_ship.dat");
    const Outcome o = dir.runProgram(kPropeller, "", args);
    EXPECT_EQ(o.status, 0) << o.err;
    return Json::parse(o.out);
  };
  const Json at20 = design("20");
  Json before = at20;
  for (const char* V : {"20.01", "20.02", "20.03", "20.04", "20.05"}) {
    const Json j = design(V);
    EXPECT_LE(std::fabs(j["D"].get<double>() - before["D"].get<double>()), 0.02 + 1e-9) << V;
    EXPECT_LE(std::fabs(j["PDk"].get<double>() / before["PDk"].get<double>() - 1), 0.002) << V;
    before = j;
  }
  const double D = at20["D"];
  for (const auto& [low, high] : {std::pair{D - 0.1, D + 0.1}, std::pair{D - 0.02, D + 0.02}, std::pair{5.0, 6.2}}) {
    const Json narrow = design("20", {"--min-diameter", std::to_string(low), "--max-diameter", std::to_string(high)});
    EXPECT_GE(narrow["PDk"].get<double>(), at20["PDk"].get<double>() * (1 - 1e-9)) << low << " to " << high;
  }
}

}  // namespace
}  // namespace zevivad
