// zevivad-trace run as a program: its quantities against the hull and
// propulsion formulas on the example ship and against what zevivad stores.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "companion/prepared_deck.h"
#include "companion/results_table.h"
#include "files/memory_platform.h"
#include "numeric/single_precision.h"
#include "hull/hull_form.h"
#include "propulsion/propulsion_factors.h"
#include "tests/fixtures/container_ship.h"
#include "tests/fixtures/deck_text.h"
#include "tests/fixtures/program_run.h"

namespace zevivad {
namespace {

using fixtures::Outcome;
using fixtures::readFile;
using fixtures::RunDirectory;
using fixtures::kTestData;
using Json = nlohmann::ordered_json;

// Runs the trace binary on fixture decks in a scratch directory and holds its output against three
// references: values computed in this process by the library, the stored scratch file of the
// example ship, and a run of zevivad itself. Tests of a deck that goes through call traced for the
// parsed JSON, then byName to turn a list of quantities into a map. Tests that expect a refusal or
// a fault call runProgram directly, because traced itself expects status 0.
const std::filesystem::path kTrace = ZEVIVAD_TRACE_BINARY;
const std::filesystem::path kProgram = ZEVIVAD_BINARY;

// name -> value of a list of quantities, each name once.
std::map<std::string, double> byName(const Json& quantities) {
  std::map<std::string, double> values;
  for (const auto& q : quantities) {
    // emplace keeps the first value and returns false for a repeated name, so a duplicate is
    // reported here instead of silently overwriting. The check is an EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    const bool added = values.emplace(q["name"].get<std::string>(), q["value"].get<double>()).second;
    EXPECT_TRUE(added) << "a name twice in one list: " << q["name"];
  }
  return values;
}

// Puts --json first, then the caller's options, then the deck. The status check does not stop the
// helper, so after a run with no output the parse throws and ends the calling test, with the
// program's error text already reported.
Json traced(const std::vector<std::string>& args, const char* deck = "container_ship.dat") {
  RunDirectory dir;
  dir.copyDeck(deck);
  std::vector<std::string> all = {"--json"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(deck);
  const Outcome o = dir.runProgram(kTrace, "", all);
  EXPECT_EQ(o.status, 0) << o.err;
  // The trace may write only to standard output, so neither a report nor a scratch file may be
  // left in the directory.
  EXPECT_FALSE(dir.has("ZEVIVAD.PRT"));
  EXPECT_FALSE(dir.has("ZEVIVAD.TMP"));
  return Json::parse(o.out);
}

TEST(Trace, PhaseQuantitiesAreTheHullAndPropulsionFormulasOfTheExampleShip) {
  const InputDeck deck = fixtures::containerShip();
  HullForm hull = deriveFormQuantities(deck);
  // Needs the form quantities already in hull and adds the coefficients to the same object; the
  // propulsion factors are then settled from the completed hull, so the three calls must keep this
  // order.
  deriveHullCoefficients(hull, deck);
  const PropulsionFactors factors = settlePropulsionFactors(hull, deck);
  const Json trace = traced({});
  // The deck as the export names it: its file and its two titles.
  EXPECT_EQ(trace["objectTitle"], "KONTEJNERSKI BROD 205 M");
  EXPECT_EQ(trace["calculationTitle"], "OPTIMIZACIJA VIJKA V1");
  const auto phase = byName(trace["quantities"]);
  const std::pair<const char*, double> expected[] = {
      {"T", hull.T},       {"CB", hull.CB},         {"CM", hull.CM},       {"CP", hull.CP},
      {"CWP", hull.CWP},   {"lcb", hull.lcb},       {"LR", hull.LR},       {"L3V", hull.L3V},
      {"S", hull.S},       {"iE", hull.iE},         {"hB", hull.hB},       {"SAPP", hull.SAPP},
      {"k2eq", hull.k2eq}, {"c14", hull.c14},       {"k1", hull.k1},       {"1+k1", 1.0 + hull.k1},
      {"c7", hull.c7},     {"c1", hull.c1},         {"c3", hull.c3},       {"c2", hull.c2},
      {"c4", hull.c4},     {"c5", hull.c5},         {"c15", hull.c15},     {"c16", hull.c16},
      {"c17", hull.c17},   {"lambda", hull.lambda}, {"m1", hull.m1},       {"m3", hull.m3},
      {"c8", factors.c8},  {"c9", factors.c9},      {"c11", factors.c11},  {"c19", factors.c19},
      {"c20", factors.c20}, {"CP1", factors.CP1},   {"t", factors.t},      {"etaR", factors.etaR},
  };
  for (const auto& [name, value] : expected) {
    // Stops at a missing name, since at() below would throw without saying which one it was.
    ASSERT_TRUE(phase.count(name)) << name;
    // Exact equality is intended: the JSON must carry enough digits to read back as the identical
    // double, so rounded output fails here.
    EXPECT_EQ(phase.at(name), value) << name;
  }
}

TEST(Trace, SpeedQuantitiesAreWhatTheProgramStoresBeforeEditing) {
  const Json trace = traced({});
  // The words lie speed after speed, 27 to each, in the order of fields below. KT has index 13, so
  // for the third speed (k = 2) it is word 2 * 27 + 13 = 67.
  const auto words = fixtures::scratchWords(readFile(kTestData / "expected" / "container_ship.TMP"));
  // Must stop the test on a mismatch, because the loop indexes words by the number of traced
  // speeds.
  ASSERT_EQ(trace["speeds"].size(), 9u);
  const char* fields[] = {"V", "Fn", "CF", "CPV", "CA", "CW", "CPB", "CPT", "CAPP", "CT", "w", "t", "J", "KT",
                          "KQ", "etaH", "etaO", "etaR", "etaD", "RT", "PE", "N", "PD", "kn", "Nk", "kp", "PDk"};
  const auto phase = byName(trace["quantities"]);
  for (std::size_t k = 0; k < trace["speeds"].size(); ++k) {
    auto speed = byName(trace["speeds"][k]["quantities"]);
    // t and etaR do not depend on speed and are listed once with the phase quantities, while the
    // scratch file repeats them for each speed; they are copied in so that one loop can check all
    // 27 fields.
    speed["t"] = phase.at("t");
    speed["etaR"] = phase.at("etaR");
    for (int f = 0; f < 27; ++f) {
      const double stored = std::strtod(words[k * 27 + static_cast<std::size_t>(f)].c_str(), nullptr);
      // The traced value goes through storedValue first, because the file holds the stored form of
      // a number and not the full double of the calculation.
      EXPECT_EQ(storedValue(speed.at(fields[f])), stored) << fields[f] << " at speed " << k + 1;
    }
    EXPECT_EQ(trace["speeds"][k]["V"].get<double>(), speed.at("V"));
  }
}

TEST(Trace, EverySymbolOfTheChainIsThere) {
  const Json trace = traced({"--speed", "22"});
  const auto phase = byName(trace["quantities"]);
  for (const char* name :
       {"rho", "nu", "p0", "ks", "T", "CB", "CM", "CP", "CWP", "lcb", "LR", "L3V", "S", "iE", "SAPP", "k2eq", "c14",
        "k1", "1+k1", "c7", "c1", "c3", "c2", "c4", "c5", "c15", "c16", "c17", "lambda", "m1", "m3", "hB", "RW040",
        "RW055", "c075", "tc075", "kprop", "jOfKTJ2[0]", "ktOfJ[4]", "kqOfJ[2]", "deltaCD", "deltaKT", "deltaKQ",
        "c8", "c9", "c11", "c19", "c20", "CP1", "t", "etaR"})
    EXPECT_TRUE(phase.count(name)) << name;
  ASSERT_EQ(trace["speeds"].size(), 1u);
  EXPECT_EQ(trace["speeds"][0]["V"], 22.0);
  const auto speed = byName(trace["speeds"][0]["quantities"]);
  for (const char* name : {"V", "Vms", "Fn", "Re", "CF", "CPV", "CAPP", "m4", "CW", "PBulb", "Fni", "CPB", "FnT", "c6",
                           "CPT", "CA", "CV", "CT", "RF", "RPV", "RAPP", "RW", "RB", "RTR", "RA", "RT", "w", "KTJ2",
                           "J", "KT", "KQ", "etaO", "etaH", "etaD", "PE", "N", "PD", "sigma", "q", "q0", "kp",
                           "kn", "PDk", "Nk"})
    EXPECT_TRUE(speed.count(name)) << name;
  for (const auto& q : trace["speeds"][0]["quantities"]) {
    EXPECT_TRUE(q.contains("unit") && q.contains("group") && q.contains("meaning")) << q.dump();
  }
  // The forces add up to RT, to rounding.
  EXPECT_NEAR(speed.at("RT"),
              speed.at("RF") + speed.at("RPV") + speed.at("RB") + speed.at("RTR") + speed.at("RAPP") + speed.at("RW") +
                  speed.at("RA"),
              1e-12 * speed.at("RT"));
}

// Every quantity of a list under a name of its own, the deck's values as
// given apart from the values used, on every end-to-end deck; a run that
// goes through has no failure.
TEST(Trace, EveryNameOnceInItsList) {
  for (const char* deck : {"container_ship.dat", "twin_screw.dat", "single_point.dat"}) {
    SCOPED_TRACE(deck);
    const Json trace = traced({}, deck);
    const auto phase = byName(trace["quantities"]);
    // The returned map is dropped on purpose: the call is made for the duplicate check inside
    // byName.
    for (const auto& speed : trace["speeds"]) byName(speed["quantities"]);
    EXPECT_TRUE(trace["failure"].is_null());
    EXPECT_TRUE(phase.count("S_deck") && phase.count("S"));
  }
}

TEST(Trace, SpeedsOutsideTheRangeAreRefused) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  // One speed below the range, one above it and one that is no number.
  for (const char* v : {"13.9", "23", "fast"}) {
    // A valid 15 comes first, so the empty output shows that one bad speed refuses the whole run
    // before anything is traced for the good one.
    const Outcome o = dir.runProgram(kTrace, "", {"--speed", "15", "--speed", v, "container_ship.dat"});
    EXPECT_EQ(o.status, 2) << v;
    EXPECT_EQ(o.out, "") << v;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  // This is 1e-10 kn away from 15, inside the 1e-9 tolerance, so it counts as the deck's own
  // second speed and is shown as plain 15.
  const Outcome close = dir.runProgram(kTrace, "", {"--speed", "15.0000000001", "container_ship.dat"});
  EXPECT_EQ(close.status, 0);
  EXPECT_NE(close.out.find("Speed 2: V = 15 kn"), std::string::npos);
}

// A speed between the deck's own is the method at that speed: V in knots
// times the knot, every quantity as the calculation gives it there.
TEST(Trace, SpeedBetweenTheDecksOwnIsTheMethodThere) {
  const Json trace = traced({"--speed", "20.5", "--speed", "21"});
  ASSERT_EQ(trace["speeds"].size(), 2u);
  EXPECT_EQ(trace["speeds"][0]["V"], 21.0);  // the range's own first, then those between
  // The same multiplication and division as in the trace, since going through the knot and back
  // may change the last bit and a bare 20.5 could then differ.
  EXPECT_EQ(trace["speeds"][1]["V"].get<double>(), 20.5 * knot / knot);
  MemoryFileSystem files("ship.dat", fixtures::deckText("container_ship.dat"));
  auto prepared = prepareDeck(files, "ship.dat");
  // c is reached through prepared, so prepared has to stay in scope as long as c is used.
  const Calculation& c = *std::get<PreparedDeck>(prepared).calculation;
  const SpeedEvaluation at = c.evaluate(20.5 * knot);
  const auto between = byName(trace["speeds"][1]["quantities"]);
  EXPECT_EQ(between.at("PDk"), at.result.PDk);
  EXPECT_EQ(between.at("Nk"), at.result.Nk);
  EXPECT_EQ(between.at("CT"), at.result.CT);
}

TEST(Trace, DeckFaultingAtItsSecondSpeedTracesTheFirst) {
  RunDirectory dir;
  // Fields are ten characters wide, so the 30 blanks leave three of them empty before first speed,
  // last speed and step. The second speed is 10 + 1e150, which rounds to 1e150 and is large enough
  // to fault.
  dir.put("deck.dat", fixtures::withCard(fixtures::deckText("container_ship.dat"), 2,
                                         "     1.025" + std::string(30, ' ') + "       10.   1.E+151   1.E+150"));
  // zevivad is given the deck's name as input text, the trace as an argument; this run supplies
  // the status and error text that both trace runs must repeat.
  const Outcome program = dir.runProgram(kProgram, "deck.dat\n");
  ASSERT_EQ(program.status, 1);
  const Outcome json = dir.runProgram(kTrace, "", {"--json", "deck.dat"});
  EXPECT_EQ(json.status, program.status);
  EXPECT_EQ(json.err, program.err);
  const Json trace = Json::parse(json.out);  // still a whole JSON text
  ASSERT_EQ(trace["speeds"].size(), 2u);
  const auto first = byName(trace["speeds"][0]["quantities"]);
  EXPECT_EQ(first.at("V"), 10.0);
  EXPECT_TRUE(first.count("Nk"));
  const auto second = byName(trace["speeds"][1]["quantities"]);
  // The second speed is kept as far as it got: CT was reached before the fault, PDk was not.
  EXPECT_TRUE(second.count("CT"));
  EXPECT_FALSE(second.count("PDk"));
  // The fault, where it happened, with the report zevivad writes.
  const Json& failure = trace["failure"];
  ASSERT_TRUE(failure.is_object()) << json.out;
  // "error " is six characters long, so the five taken after it are the code, in the form of
  // M6103.
  EXPECT_EQ(failure["code"], program.err.substr(program.err.find("error ") + 6, 5));
  EXPECT_EQ(failure["report"], program.err);
  EXPECT_EQ(failure["stage"], "speed");
  // Counted from 1, so this is speeds[1] in the list.
  EXPECT_EQ(failure["speed"], 2);
  EXPECT_EQ(failure["V"], 1e150);

  // The text form must also show both speeds and end just as the JSON form does.
  const Outcome text = dir.runProgram(kTrace, "", {"deck.dat"});
  EXPECT_EQ(text.status, program.status);
  EXPECT_EQ(text.err, program.err);
  EXPECT_NE(text.out.find("Speed 1: V = 10 kn"), std::string::npos);
  EXPECT_NE(text.out.find("Speed 2: V = 1e+150 kn"), std::string::npos);
}

}  // namespace
}  // namespace zevivad
