// zevivad-efficiency: the indices against values worked out apart from the
// code (the regulation's formulas by hand), the power limit solved on the
// method to the required index, and the mistakes that end the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "companion/prepared_deck.h"
#include "efficiency/efficiency_index.h"
#include "files/memory_platform.h"
#include "numeric/single_precision.h"
#include "tests/fixtures/deck_text.h"
#include "tests/fixtures/program_run.h"

namespace zevivad {
namespace {

using namespace efficiency;
using fixtures::Outcome;
using fixtures::RunDirectory;
using Json = nlohmann::json;

const char* const kEfficiency = ZEVIVAD_EFFICIENCY_BINARY;

EfficiencySettings ship(const char* type, double dwt, double mcr) {
  EfficiencySettings s = defaultSettings();
  s.type = shipType(type);
  s.dwt = dwt;
  s.mcr = mcr;
  return s;
}

// Each value by hand from the regulation's formulas and tables.
TEST(Efficiency, WorkedValuesOfATankerABulkCarrierAndAContainerShip) {
  const EfficiencySettings tanker = ship("tanker", 310000, 27400);
  EXPECT_DOUBLE_EQ(auxiliaryPower(27400), 935.0);
  EXPECT_DOUBLE_EQ(auxiliaryPower(8000), 400.0);  // 0.05 MCR below 10,000 kW
  EXPECT_NEAR(attainedIndex(tanker, 20550, 935, 15.5), 2.664536763787721, 1e-13);
  EXPECT_NEAR(referenceLine(*tanker.type, 310000), 2.547697957825108, 1e-13);
  EXPECT_EQ(eediReduction(*tanker.type, 310000, 3), 30.0);
  EXPECT_EQ(eexiReduction(*tanker.type, 310000), 15.0);

  const ShipType& bulk = *shipType("bulk");
  EXPECT_EQ(eexiReduction(bulk, 180000), 20.0);
  EXPECT_EQ(eexiReduction(bulk, 300000), 15.0);
  EXPECT_NEAR(*minimumPropulsionPower(bulk, 100000), 11004.3, 1e-9);  // the line below 145,000 t
  EXPECT_NEAR(*minimumPropulsionPower(bulk, 180000), 16149.0, 1e-9);
  EXPECT_FALSE(minimumPropulsionPower(*shipType("container"), 50000));

  // The container ship's capacity is 70 % of its deadweight.
  const EfficiencySettings container = ship("container", 50000, 20000);
  EXPECT_DOUBLE_EQ(capacityOf(*container.type, 50000), 35000.0);
  EXPECT_NEAR(attainedIndex(container, 15000, 750, 20.0), 13.416953571428571, 1e-13);
  EXPECT_EQ(eexiReduction(*container.type, 50000), 30.0);
}

TEST(Efficiency, ReductionsGrowAcrossTheSmallerBandsAndStopBelowThem) {
  const ShipType& tanker = *shipType("tanker");
  EXPECT_DOUBLE_EQ(*eediReduction(tanker, 12000, 3), 15.0);  // half-way up 4,000 to 20,000 t
  EXPECT_DOUBLE_EQ(*eexiReduction(tanker, 12000), 10.0);
  EXPECT_FALSE(eediReduction(tanker, 12000, 0));  // phase 0 of the smaller band is not required
  EXPECT_FALSE(eediReduction(tanker, 3000, 3));
  EXPECT_FALSE(eexiReduction(tanker, 3000));
  EXPECT_DOUBLE_EQ(*eexiReduction(*shipType("container"), 12500), 10.0);
  EXPECT_FALSE(eediReduction(*shipType("lng"), 50000, 0));  // phase 0 does not apply
  EXPECT_EQ(eediReduction(*shipType("general-cargo"), 20000, 2), 15.0);
}

TEST(Efficiency, TheCubeLawIsItsFormula) {
  EXPECT_NEAR(cubeLawLimit(15000, 17.0, 14.0), 13506.158378762319, 1e-8);
}

// On the method: the tanker's required indices by hand; the limit found
// meets the EEXI to within 1e-9 and is the largest that does, its Vref
// where PB is 0.83 MCR_lim; a limit given is taken as given.
TEST(Efficiency, ThePowerLimitMeetsTheRequiredIndexOnTheMethod) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o = dir.runProgram(
      kEfficiency, "", {"--type", "container", "--dwt", "40000", "--mcr", "20000", "--json", "container_ship.dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Json j = Json::parse(o.out);
  const double required = j["eexi"]["required"];
  EXPECT_NEAR(required, 0.7 * 174.22 * std::pow(40000.0, -0.201), 1e-12);
  EXPECT_FALSE(j["eexi"]["meets"].get<bool>());
  const Json& limit = j["powerLimit"];
  EXPECT_NEAR(limit["attained"].get<double>(), required, 1e-9 * required);
  EXPECT_LE(limit["attained"].get<double>(), required);
  const double mcrLimit = limit["mcrLimit"];
  EXPECT_NEAR(limit["cubeLaw"].get<double>(),
              15000.0 * std::pow(required / j["eexi"]["attained"].get<double>(), 1.5) / 0.83, 1e-6);

  // Vref at the limit is where PB = 0.83 MCR_lim on the method.
  MemoryFileSystem files("container_ship.dat", fixtures::deckText("container_ship.dat"));
  auto prepared = prepareDeck(files, "container_ship.dat");
  const Calculation& c = *std::get<PreparedDeck>(prepared).calculation;
  const double V = limit["vref"];
  EXPECT_NEAR(c.evaluate(V * knot).result.PDk / 0.99, 0.83 * mcrLimit, 0.83 * mcrLimit * 1e-6);

  // With a limit just below it given, the EEXI is met; just above, not.
  for (const auto& [given, meets] : {std::pair<double, bool>{mcrLimit * 0.9999, true}, {mcrLimit * 1.0001, false}}) {
    char typed[32];
    std::snprintf(typed, sizeof typed, "%.17g", given);
    const Outcome g = dir.runProgram(kEfficiency, "",
                                     {"--type", "container", "--dwt", "40000", "--mcr", "20000", "--mcr-limit", typed,
                                      "--json", "container_ship.dat"});
    ASSERT_EQ(g.status, 0) << g.err;
    const Json k = Json::parse(g.out);
    EXPECT_EQ(k["eexi"]["pME"].get<double>(), 0.83 * given);
    EXPECT_EQ(k["eexi"]["meets"].get<bool>(), meets) << given;
    EXPECT_EQ(k["eedi"]["pME"].get<double>(), 15000.0);  // the EEDI keeps the engines as they are
  }
}

TEST(Efficiency, MistakesEndWithOneLineAndStatusTwo) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const std::vector<std::string> base = {"--type", "container", "--dwt", "40000", "--mcr", "20000"};
  const struct {
    std::vector<std::string> change;
    const char* says;
  } cases[] = {
      {{"--dwt", "0"}, "--dwt takes"},
      {{"--mcr", "-5"}, "--mcr takes"},
      {{"--mcr-limit", "25000"}, "--mcr-limit takes"},
      {{"--sfc", "0"}, "--sfc takes"},
      {{"--aux-sfc", "-1"}, "--aux-sfc takes"},
      {{"--fuel", "coal"}, "--fuel takes hfo, lfo"},
      {{"--type", "yacht"}, "--type takes bulk, gas"},
      {{"--phase", "4"}, "--phase takes"},
      {{"--dwt", "nan"}, "--dwt takes a number"},
      {{"--mcr", "inf"}, "--mcr takes a number"},
      {{"--dwt", "5000"}, "lies below the sizes the indices cover (from 10000 t DWT)"},
      {{"--speeds", "20"}, "--speeds takes V1:V2"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = base;
    for (std::size_t i = 0; i < c.change.size(); i += 2) {
      bool replaced = false;
      for (std::size_t k = 0; k + 1 < arguments.size(); k += 2)
        if (arguments[k] == c.change[i]) arguments[k + 1] = c.change[i + 1], replaced = true;
      if (!replaced) arguments.insert(arguments.end(), {c.change[i], c.change[i + 1]});
    }
    arguments.push_back("container_ship.dat");
    const Outcome o = dir.runProgram(kEfficiency, "", arguments);
    EXPECT_EQ(o.status, 2) << c.says;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_TRUE(o.out.empty());
  }
}

// A power beyond the deck's range is one line and status 1, as the match
// says it; --speeds widens the search.
TEST(Efficiency, APowerBeyondTheRangeEndsWithStatusOneAndSpeedsWidenIt) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o = dir.runProgram(kEfficiency, "",
                                   {"--type", "container", "--dwt", "40000", "--mcr", "60000", "container_ship.dat"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("PB = 45000.0 kW lies above the range's"), std::string::npos) << o.err;
  const Outcome wide = dir.runProgram(kEfficiency, "",
                                      {"--type", "container", "--dwt", "40000", "--mcr", "60000", "--speeds", "10:30",
                                       "--json", "container_ship.dat"});
  ASSERT_EQ(wide.status, 0) << wide.err;
  EXPECT_GT(Json::parse(wide.out)["eedi"]["vref"].get<double>(), 22.0);
}

}  // namespace
}  // namespace zevivad
