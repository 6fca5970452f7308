// zevivad-match run as a program: its three speeds are where the powers
// are reached on the method itself, as a plain bisection in this test
// finds them; a power outside the range and the mistakes end as they must.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "companion/prepared_deck.h"
#include "files/memory_platform.h"
#include "numeric/single_precision.h"
#include "tests/fixtures/deck_text.h"
#include "tests/fixtures/program_run.h"

namespace zevivad {
namespace {

using fixtures::Outcome;
using fixtures::RunDirectory;
using Json = nlohmann::json;

const char* const kMatch = ZEVIVAD_MATCH_BINARY;

// The speed in knots where PDk / etaS times factor reaches power, by
// bisection between lo and hi knots on the method.
double bisected(const Calculation& c, double power, double factor, double lo, double hi, double etaS = 0.99) {
  for (int k = 0; k < 100; ++k) {
    const double mid = 0.5 * (lo + hi);
    if (c.evaluate(mid * knot).result.PDk / etaS * factor < power) lo = mid;
    else hi = mid;
  }
  return hi;
}

struct Ship {
  const char* deck;
  const char* mcr;
  const char* rpm;
};

TEST(Match, SpeedsAreWhereThePowersAreReachedOnTheMethod) {
  for (const Ship& ship : {Ship{"container_ship.dat", "25000", "145"}, Ship{"twin_screw.dat", "20000", "230"}}) {
    SCOPED_TRACE(ship.deck);
    RunDirectory dir;
    dir.copyDeck(ship.deck);
    const Outcome o = dir.runProgram(kMatch, "", {"--mcr", ship.mcr, "--rpm", ship.rpm, "--json", ship.deck});
    ASSERT_EQ(o.status, 0) << o.err;
    const Json j = Json::parse(o.out);
    MemoryFileSystem files(ship.deck, fixtures::deckText(ship.deck));
    auto prepared = prepareDeck(files, ship.deck);
    const Calculation& c = *std::get<PreparedDeck>(prepared).calculation;
    const double V1 = c.deck().V1, V2 = c.deck().V2;
    const double mcr = j["engine"]["mcr"], csr = j["engine"]["csr"];
    EXPECT_EQ(csr, 0.9 * mcr);
    EXPECT_NEAR(j["trialMcr"]["V"].get<double>(), bisected(c, mcr, 1.0, V1, V2), 1e-5);
    EXPECT_NEAR(j["trialCsr"]["V"].get<double>(), bisected(c, csr, 1.0, V1, V2), 1e-5);
    EXPECT_NEAR(j["service"]["V"].get<double>(), bisected(c, csr, 1.15, V1, V2), 1e-5);
    // Each speed's values are the method's at that speed, its row as the
    // export names a speed's.
    const double V = j["service"]["V"];
    const SpeedEvaluation at = c.evaluate(V * knot);
    EXPECT_EQ(j["service"]["PDk"].get<double>(), at.result.PDk);
    EXPECT_EQ(j["service"]["PB"].get<double>(), at.result.PDk / 0.99);
    EXPECT_NEAR(j["service"]["row"]["V"].get<double>(), V, 1e-12);
    EXPECT_EQ(j["service"]["row"].size(), 27u);
    const double curve = std::stod(ship.rpm) * std::cbrt(0.9);
    EXPECT_NEAR(j["lightRunning"]["achieved"].get<double>(), (j["trialCsr"]["Nk"].get<double>() / curve - 1.0) * 100.0,
                1e-12);
    // The figures: the ship's curve at the deck's speeds, the speeds found
    // on it, and every line of the load diagram inside the extent drawn.
    const Json& speedPower = j["figures"]["speedPower"];
    const Json& load = j["figures"]["loadDiagram"];
    const SpeedEvaluation first = c.evaluate(V1 * knot);
    EXPECT_EQ(speedPower["trial"]["y"][0].get<double>(), first.result.PDk / 0.99);
    EXPECT_EQ(speedPower["service"]["y"][0].get<double>(), first.result.PDk / 0.99 * 1.15);
    EXPECT_EQ(speedPower["trialMcr"]["x"], j["trialMcr"]["V"]);
    EXPECT_EQ(load["ship"]["x"][0].get<double>(), first.result.Nk);
    EXPECT_EQ(load["mcr"]["x"].get<double>(), std::stod(ship.rpm));
    EXPECT_EQ(load["trialAtCsr"]["x"], j["trialCsr"]["Nk"]);
    const double nLow = load["revolutions"]["low"], nHigh = load["revolutions"]["high"];
    const double pLow = load["power"]["low"], pHigh = load["power"]["high"];
    for (const char* line : {"engineCurve", "lightCurve", "ship"}) {
      for (std::size_t k = 0; k < load[line]["x"].size(); ++k) {
        const double n = load[line]["x"][k], P = load[line]["y"][k];
        EXPECT_TRUE(n >= nLow * (1 - 1e-12) && n <= nHigh * (1 + 1e-12) && P > pLow && P < pHigh) << line << " " << n;
      }
    }
    // The engine's curve through MCR, P = MCR (n / rpm)^3, over the extent.
    const double n = load["engineCurve"]["x"].back(), P = load["engineCurve"]["y"].back();
    EXPECT_NEAR(n, nHigh, 1e-12 * nHigh);
    EXPECT_NEAR(P, mcr * std::pow(n / std::stod(ship.rpm), 3.0), 1e-9 * P);
  }
}

TEST(Match, MarginsOfZeroMakeTheThreeSpeedsOne) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o = dir.runProgram(
      kMatch, "",
      {"--mcr", "25000", "--rpm", "145", "--sea-margin", "0", "--engine-margin", "0", "--json", "container_ship.dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Json j = Json::parse(o.out);
  EXPECT_EQ(j["trialMcr"]["V"], j["trialCsr"]["V"]);
  EXPECT_EQ(j["trialMcr"]["V"], j["service"]["V"]);
}

TEST(Match, PowersOutsideTheRangeAndMistakes) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  dir.copyDeck("single_point.dat");
  for (const char* mcr : {"3000", "90000"}) {
    const Outcome o = dir.runProgram(kMatch, "", {"--mcr", mcr, "--rpm", "145", "container_ship.dat"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find(std::string(mcr) == "3000" ? "lies below the range's 5763.2 to 28674.8 kW (14 to 22 kn)"
                                                    : "lies above the range's"),
              std::string::npos)
        << o.err;
  }
  const std::vector<std::vector<std::string>> mistakes = {
      {"container_ship.dat"},
      {"--mcr", "0", "--rpm", "145", "container_ship.dat"},
      {"--mcr", "25000", "--rpm", "x", "container_ship.dat"},
      {"--mcr", "25000", "--rpm", "145", "--engine-margin", "100", "container_ship.dat"},
      {"--mcr", "25000", "--rpm", "145", "--shaft-efficiency", "1.2", "container_ship.dat"},
      {"--mcr", "25000", "--rpm", "145", "--shaft-efficiency", "4.9e-324", "container_ship.dat"},
      {"--mcr", "25000", "--rpm", "145", "--sea-margin", "1000", "container_ship.dat"},
      {"--mcr", "25000", "--rpm", "145", "--speed-limit", "99", "container_ship.dat"},
      {"--mcr", "25000", "--rpm", "145", "single_point.dat"},
      {"--mcr", "25000", "--rpm", "145", "-o", "container_ship.dat", "container_ship.dat"},
  };
  for (const auto& args : mistakes) {
    const Outcome o = dir.runProgram(kMatch, "", args);
    EXPECT_EQ(o.status, 2) << args.back();
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
}

// The engine's speed limit warned of on trial, and set; the service point
// as the engine gives it beside the calm-water row; the limits in the load
// diagram.
TEST(Match, TheEnginesLimitsAndWhatItGivesInService) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  auto matched = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"--mcr", "25000", "--rpm", "145", "--json"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("container_ship.dat");
    const Outcome o = dir.runProgram(kMatch, "", args);
    EXPECT_EQ(o.status, 0) << o.err;
    return Json::parse(o.out);
  };
  const Json j = matched({});
  // On trial at MCR it turns 158.26 1/min, 109.1 % of 145.
  ASSERT_EQ(j["warnings"].size(), 1u);
  EXPECT_EQ(j["warnings"][0], "on trial at MCR the propeller turns 158.26 1/min, 109.1 % of the rpm at MCR, past the "
                              "engine's speed limit of 105 % (152.25 1/min)");
  EXPECT_TRUE(matched({"--speed-limit", "110"})["warnings"].empty());
  EXPECT_EQ(j["engine"]["speedLimitRpm"].get<double>(), 145 * 1.05);
  EXPECT_EQ(j["service"]["enginePower"], j["engine"]["csr"]);
  EXPECT_EQ(j["service"]["engineRpm"].get<double>(), 145 * std::cbrt(22500.0 / 25000.0));
  const Json& load = j["figures"]["loadDiagram"];
  EXPECT_EQ(load["speedLimit"]["x"][0].get<double>(), 145 * 1.05);
  EXPECT_EQ(load["mcrLimit"]["y"][0], j["engine"]["mcr"]);
  EXPECT_NEAR(load["overload"]["y"][0].get<double>(), 1.1 * 25000, 1e-9);
  EXPECT_EQ(load["torque"]["x"].back().get<double>(), 145.0);
  EXPECT_GE(load["revolutions"]["high"].get<double>(), 145 * 1.05);
}

// Every search ends, however long the range or the power asked: a range of
// 6 10^8 kn, and one of 4 10^12 speeds.
TEST(Match, EverySearchEndsByItsBound) {
  RunDirectory dir;
  const std::string base = fixtures::deckText("container_ship.dat");
  dir.put("long.dat", fixtures::withCard(base, 2, "     1.025" + std::string(30, ' ') + "       14.    6.E+08    1.E+08"));
  dir.put("fine.dat", fixtures::withCard(base, 2, "     1.025" + std::string(30, ' ') + "       14.       22.    2.E-12"));
  const Outcome far = dir.runProgram(
      kMatch, "", {"--mcr", "1.E+42", "--rpm", "145", "--engine-margin", "0", "--sea-margin", "0", "long.dat"});
  EXPECT_EQ(far.status, 0) << far.err;
  const Outcome fine = dir.runProgram(kMatch, "", {"--mcr", "25000", "--rpm", "145", "--json", "fine.dat"});
  ASSERT_EQ(fine.status, 0) << fine.err;
  EXPECT_NEAR(Json::parse(fine.out)["trialMcr"]["V"].get<double>(), 21.367, 1e-3);
}

// A deck that faults inside the bracket ends as zevivad ends at that fault.
TEST(Match, FaultAtASpeedIsTheProgramsFailure) {
  RunDirectory dir;
  dir.put("far.dat", fixtures::withCard(fixtures::deckText("container_ship.dat"), 2,
                                        "     1.025" + std::string(30, ' ') + "       10.   1.E+151   1.E+150"));
  const Outcome o = dir.runProgram(kMatch, "", {"--mcr", "1.E+300", "--rpm", "145", "far.dat"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("run-time error M6203: MATH"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace zevivad
