// The B-series diagrams: the table against the published one and its check
// values, the cards as the deck reader reads them, zevivad-bseries run as a
// program, and a pitch study that changes the propeller.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "bseries/bseries.h"
#include "deck/input_deck.h"
#include "deck/record_reader.h"
#include "files/memory_platform.h"
#include "tests/fixtures/deck_text.h"
#include "tests/fixtures/program_run.h"

namespace zevivad {
namespace {

using fixtures::Outcome;
using fixtures::RunDirectory;
namespace fs = std::filesystem;

const fs::path kBSeries = ZEVIVAD_BSERIES_BINARY;
const fs::path kProgram = ZEVIVAD_BINARY;

// The published check values: Z = 4, AE/A0 = 0.70, P/D = 1.0.
TEST(BSeries, CheckValuesOfTheSeries) {
  const BSeriesScrew screw{4, 0.70, 1.0};
  EXPECT_NEAR(bseriesKT(screw, 0.5), 0.2710, 0.00005);
  EXPECT_NEAR(10 * bseriesKQ(screw, 0.5), 0.4343, 0.00005);
  EXPECT_NEAR(bseriesZeroThrust(screw), 1.0618, 0.00005);
  EXPECT_NEAR(bseriesKT(screw, bseriesZeroThrust(screw)), 0.0, 1e-9);
  double best = 0, at = 0;
  for (double J = 0.5; J < 1.0; J += 0.0001) {
    const double eta = J * bseriesKT(screw, J) / (2 * M_PI * bseriesKQ(screw, J));
    if (eta > best) best = eta, at = J;
  }
  EXPECT_NEAR(at, 0.842, 0.0005);
  EXPECT_NEAR(best, 0.6946, 0.00005);
}

// The program's table is the published one, term by term: tests/bseries/
// coefficients.csv holds Oosterveld and van Oossanen's table (1975) as two
// independent transcriptions give it (the KQ term (P/D)^6 (AE/A0)^2 Z^2 as
// -0.0004659, with four further ones, where one has -0.0004689), one row a
// term in the order of summation, apart from the program's own table.
TEST(BSeries, TableIsThePublishedOne) {
  std::ifstream in(std::string(ZEVIVAD_SOURCE_DIR) + "/tests/bseries/coefficients.csv");
  ASSERT_TRUE(in) << "tests/bseries/coefficients.csv";
  std::string line;
  std::getline(in, line);  // the header
  std::map<std::string, std::size_t> count;
  while (std::getline(in, line)) {
    const auto f = fixtures::splitFields(line);
    ASSERT_EQ(f.size(), 7u) << line;
    const bool kt = f[0] == "KT";
    const std::size_t k = static_cast<std::size_t>(std::stoi(f[1]) - 1);
    const BSeriesTerm& t = kt ? kBSeriesKT.at(k) : kBSeriesKQ.at(k);
    EXPECT_EQ(t.C, std::strtod(f[2].c_str(), nullptr)) << line;
    EXPECT_EQ(t.s, std::stoi(f[3])) << line;
    EXPECT_EQ(t.t, std::stoi(f[4])) << line;
    EXPECT_EQ(t.u, std::stoi(f[5])) << line;
    EXPECT_EQ(t.v, std::stoi(f[6])) << line;
    ++count[f[0]];
  }
  EXPECT_EQ(count["KT"], 39u);
  EXPECT_EQ(count["KQ"], 47u);
}

TEST(BSeries, RoundingHalfAwayFromZeroOnTheBinaryValue) {
  EXPECT_EQ(threeDecimals(0.0625), "0.063");   // exact in binary: a tie, away from zero
  EXPECT_EQ(threeDecimals(-0.0625), "-0.063");
  EXPECT_EQ(threeDecimals(0.1), "0.100");
  EXPECT_EQ(threeDecimals(1.0005), "1.000");   // a little below the tie in binary
  EXPECT_EQ(threeDecimals(1.9995), "2.000");   // a little above it
  EXPECT_EQ(threeDecimals(9.9996), "10.000");
  EXPECT_EQ(threeDecimals(0.00049), "0.000");
}

// The cards, read by the program's own reader, give the diagram's values in
// their fields.
TEST(BSeries, CardsReadBackByTheDeckReader) {
  for (int points : {2, 9, 13}) {
    const BSeriesDiagram d = bseriesDiagram({5, 0.9, 1.2}, points);
    ASSERT_EQ(d.J.size(), static_cast<std::size_t>(points));
    const std::string deck = fixtures::deckText("container_ship.dat");
    MemoryFileSystem files("deck.dat", deckWithCards(deck, d));
    auto opened = files.openForReading("deck.dat", nullptr);
    RecordReader reader(*opened);
    const DeckReadResult read = readInputDeck(reader, "deck.dat");
    ASSERT_TRUE(std::holds_alternative<InputDeck>(read));
    const InputDeck& r = std::get<InputDeck>(read);
    ASSERT_EQ(r.IJ, points);
    for (int i = 0; i < points; ++i) {
      const auto k = static_cast<std::size_t>(i);
      EXPECT_EQ(r.Jo[k], std::strtod(d.J[k].c_str(), nullptr)) << i;
      EXPECT_EQ(r.KTm[k], std::strtod(d.KT[k].c_str(), nullptr)) << i;
      EXPECT_EQ(r.KQm10[k], std::strtod(d.KQ10[k].c_str(), nullptr)) << i;
      // J from 0.1 to 0.9 of the zero-thrust advance ratio, ascending.
      if (i > 0) {
        EXPECT_GT(r.Jo[k], r.Jo[k - 1]);
      }
    }
  }
}

TEST(BSeries, ProgramCardsAndDeck) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome cards = dir.runProgram(kBSeries, "", {"--points", "9", "4", "0.75", "0.8"});
  ASSERT_EQ(cards.status, 0) << cards.err;
  const auto lines = fixtures::splitLines(cards.out, "\r\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " 9 0.085 0.170 0.255 0.340 0.425 0.510 0.595 0.680 0.765");
  EXPECT_EQ(lines[1].size(), 8u + 8 * 6);

  // With --deck: K6's Z, AE/A0 and P = P/D x D set, K7 to K9 replaced,
  // every other character of the deck as it was.
  const Outcome deck = dir.runProgram(kBSeries, "", {"--deck", "container_ship.dat", "5", "0.9", "1.1"});
  ASSERT_EQ(deck.status, 0) << deck.err;
  const auto base = fixtures::splitLines(fixtures::deckText("container_ship.dat"));
  const auto made = fixtures::splitLines(deck.out);
  ASSERT_EQ(made.size(), base.size());
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(made[i], base[i]) << i;
  EXPECT_EQ(made[5], "   1.   5.        6.       3.3       6.6       0.9\r");
  EXPECT_EQ(made[6].substr(0, 2), "13");

  // It runs through zevivad.
  dir.put("bseries.dat", deck.out);
  const Outcome run = dir.runProgram(kProgram, "bseries.dat\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(dir.has("ZEVIVAD.PRT"));

  // -o never names the deck itself.
  const Outcome over = dir.runProgram(kBSeries, "", {"--deck", "container_ship.dat", "-o", "container_ship.dat", "5",
                                                     "0.9", "1.1"});
  EXPECT_EQ(over.status, 2);
}

TEST(BSeries, OutsideTheRegressionIsRefused) {
  RunDirectory dir;
  dir.put("nodiameter.dat", fixtures::withCard(fixtures::deckText("container_ship.dat"), 6,
                                               "   1.   4.                 3.3       4.8      0.75"));
  const std::vector<std::vector<std::string>> refused = {{"8", "0.7", "1"},
                                                         {"4.5", "0.7", "1"},
                                                         {"1", "0.7", "1"},
                                                         {"4", "0.2", "1"},
                                                         {"4", "1.1", "1"},
                                                         {"4", "0.7", "0.4"},
                                                         {"4", "0.7", "1.5"},
                                                         {"4", "0.7"},
                                                         {"--points", "1", "4", "0.7", "1"},
                                                         {"--points", "14", "4", "0.7", "1"},
                                                         {"--deck", "nodiameter.dat", "4", "0.7", "1"}};
  for (const auto& args : refused) {
    const Outcome o = dir.runProgram(kBSeries, "", args);
    EXPECT_EQ(o.status, 2) << args.back();
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
}

#ifdef ZEVIVAD_SWEEP_BINARY
// A pitch study on B-series diagrams: every row is zevivad's on the
// variant's deck, and the delivered power at the design speed changes with
// the pitch; a pitch ratio outside the series is a variant of its own
// status.
TEST(BSeries, PitchStudyChangesThePropeller) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o = dir.runProgram(ZEVIVAD_SWEEP_BINARY, "", {"--quiet", "--diagram", "bseries", "--decks", "d",
                                                              "container_ship.dat", "PD=0.8:1.6:0.2"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::map<std::string, std::vector<std::vector<std::string>>> rows;
  for (const auto& row : fixtures::splitLines(o.out)) {
    const auto f = fixtures::splitFields(row);
    if (f[0] != "variant") rows[f[0]].push_back(f);
  }
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows["5"][0][2], "bseries-range");  // P/D = 1.6
  EXPECT_EQ(rows["5"].size(), 1u);
  std::set<std::string> PDkAt20;
  for (const char* v : {"1", "2", "3", "4"}) {
    ASSERT_EQ(rows[v][0][2], "ok") << v;
    RunDirectory run;
    run.put("deck.dat", dir.get(std::string("d/container_ship-v") + v + ".dat"));
    ASSERT_EQ(run.runProgram(kProgram, "deck.dat\n").status, 0);
    const auto words = fixtures::scratchWords(run.get("ZEVIVAD.TMP"));
    ASSERT_EQ(words.size(), rows[v].size() * 27);
    for (std::size_t r = 0; r < rows[v].size(); ++r) {
      for (std::size_t k = 0; k < 27; ++k) EXPECT_EQ(rows[v][r][4 + k], words[r * 27 + k]) << v;
      if (rows[v][r][4] == "20.000000000000000") PDkAt20.insert(rows[v][r][4 + 26]);
    }
  }
  EXPECT_EQ(PDkAt20.size(), 4u);  // four pitches, four delivered powers
}
#endif

}  // namespace
}  // namespace zevivad
