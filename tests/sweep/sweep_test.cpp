// zevivad-sweep run as a program: every row against zevivad run on the
// variant's own deck, the same bytes for any number of workers and for the
// shards put together, and the argument mistakes refused before anything
// runs.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "sweep/study.h"
#include "sweep/sweep_table.h"
#include "deck/deck_catalogue.h"
#include "tests/fixtures/deck_text.h"
#include "tests/fixtures/program_run.h"

namespace zevivad {
namespace {

using fixtures::Outcome;
using fixtures::RunDirectory;
namespace fs = std::filesystem;

const fs::path kSweep = ZEVIVAD_SWEEP_BINARY;
const fs::path kProgram = ZEVIVAD_BINARY;

// The grid: the centre of buoyancy far forward faults the estimate of the
// half angle of entrance; a step of 0 never ends; a tiny step makes more
// speeds than the study allows.
const std::vector<std::string> kGrid = {"container_ship.dat", "LCB=97,180", "B=31:32:0.5", "dV=1,0,0.001"};

TEST(Sweep, EveryRowIsWhatZevivadGivesForTheVariantsDeck) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  std::vector<std::string> args = {"--quiet", "--jobs", "3", "--max-speeds", "100", "--decks", "decks", "-o", "grid.csv"};
  args.insert(args.end(), kGrid.begin(), kGrid.end());
  const Outcome o = dir.runProgram(kSweep, "", args);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_FALSE(dir.has("ZEVIVAD.PRT"));
  const auto rows = fixtures::splitLines(dir.get("grid.csv"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].rfind("variant,LCB,B,dV,status,warnings,V_kn,Fn,CF,", 0), 0u);

  std::map<int, std::vector<std::vector<std::string>>> byVariant;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    auto f = fixtures::splitFields(rows[i]);
    ASSERT_EQ(f.size(), 6u + 27u) << rows[i];
    byVariant[std::stoi(f[0])].push_back(f);
  }
  ASSERT_EQ(byVariant.size(), 2u * 3u * 3u);
  std::map<std::string, int> statuses;
  for (const auto& [variant, variantRows] : byVariant) {
    const std::string status = variantRows[0][4];
    ++statuses[status];
    char name[64];
    std::snprintf(name, sizeof name, "decks/container_ship-v%02d.dat", variant);
    ASSERT_TRUE(dir.has(name)) << name;
    RunDirectory run;
    run.put("deck.dat", dir.get(name));
    const Outcome program = run.runProgram(kProgram, "deck.dat\n");
    if (status == "ok") {
      EXPECT_EQ(program.status, 0) << variant;
    } else if (status == "range") {
      EXPECT_NE(program.out.find("DV <= 0"), std::string::npos) << variant;
    } else if (status == "too-many-speeds") {
      EXPECT_EQ(program.status, 0);  // zevivad computes them all
      continue;
    } else {
      EXPECT_NE(program.err.find("run-time error " + status), std::string::npos) << variant << " " << status;
    }
    const auto words = fixtures::scratchWords(run.has("ZEVIVAD.TMP") ? run.get("ZEVIVAD.TMP") : "");
    if (words.empty()) {
      ASSERT_EQ(variantRows.size(), 1u);
      for (std::size_t k = 6; k < 33; ++k) EXPECT_EQ(variantRows[0][k], "");
      continue;
    }
    ASSERT_EQ(words.size(), variantRows.size() * 27) << variant;
    for (std::size_t r = 0; r < variantRows.size(); ++r)
      for (std::size_t k = 0; k < 27; ++k) EXPECT_EQ(variantRows[r][6 + k], words[r * 27 + k]) << variant;
  }
  EXPECT_EQ(statuses["ok"], 3);               // LCB 97 with dV 1, for the three breadths
  EXPECT_EQ(statuses["M6201"], 6);            // LCB 180, whose phase faults, unless dV = 0
  EXPECT_EQ(statuses["range"], 6);            // dV = 0, refused before the phase
  EXPECT_EQ(statuses["too-many-speeds"], 3);  // LCB 97 with dV 0.001
}

TEST(Sweep, SameBytesForAnyNumberOfWorkersAndForTheShardsPutTogether) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  auto sweep = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"--quiet", "--max-speeds", "100"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), kGrid.begin(), kGrid.end());
    const Outcome o = dir.runProgram(kSweep, "", args);
    EXPECT_EQ(o.status, 0) << o.err;
    return o.out;
  };
  const std::string one = sweep({"--jobs", "1"});
  EXPECT_EQ(sweep({"--jobs", "4"}), one);
  std::string shards;
  for (const char* shard : {"1/4", "2/4", "3/4", "4/4"}) shards += sweep({"--jobs", "2", "--shard", shard});
  EXPECT_EQ(shards, one);
  EXPECT_EQ(sweep({"--shard", "7/7"}).find("variant,"), std::string::npos);  // only shard 1 has the header
}

TEST(Sweep, TiedFieldsAndExactDecimalSteps) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o = dir.runProgram(kSweep, "", {"--quiet", "--decks", "d", "container_ship.dat", "TF+TA=9:11:0.5", "P=4.7:4.9:0.1"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<std::string> values;
  for (const auto& row : fixtures::splitLines(o.out)) {
    const auto f = fixtures::splitFields(row);
    if (f[0] == "variant" || (!values.empty() && values.back() == f[1] + " " + f[2])) continue;
    values.push_back(f[1] + " " + f[2]);
  }
  const std::vector<std::string> expected = {"9.0 4.7",  "9.0 4.8",  "9.0 4.9",  "9.5 4.7",  "9.5 4.8",
                                             "9.5 4.9",  "10.0 4.7", "10.0 4.8", "10.0 4.9", "10.5 4.7",
                                             "10.5 4.8", "10.5 4.9", "11.0 4.7", "11.0 4.8", "11.0 4.9"};
  EXPECT_EQ(values, expected);
  // Variant 7: TF and TA both 10.0, in their own columns; nothing else changed.
  const std::string base = fixtures::deckText("container_ship.dat");
  const std::string variant = dir.get("d/container_ship-v07.dat");
  EXPECT_EQ(fixtures::withCard(base, 3, "      200.      205.       32.      10.0      10.0       97.    42640."),
            fixtures::withCard(variant, 6, "   1.   4.        6.       3.3       4.8      0.75"));
  EXPECT_NE(variant.find("\n   1.   4.        6.       3.3       4.7      0.75\r\n"), std::string::npos);
}

// --best: the least (or with max: the greatest) value at the speed of the
// variants that ran through without a warning, the others passed over and
// counted; the same from the shards' tables put together.
TEST(Sweep, BestRanksTheVariantsWithoutWarnings) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  // B = 28 and 30 make CM = AM / (B T) above 1: the check warns of the form.
  const std::vector<std::string> grid = {"container_ship.dat", "B=28:34:2", "P=4.2:5.4:0.6"};
  for (const bool greatest : {false, true}) {
    const std::string best = greatest ? "max:etaD@20" : "PDk@20";
    std::vector<std::string> args = {"--jobs", "2", "--best", best, "-o", "grid.csv"};
    args.insert(args.end(), grid.begin(), grid.end());
    const Outcome o = dir.runProgram(kSweep, "", args);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::size_t column = 5 + (greatest ? 18 : 26);  // etaD, PDk, after the two parameters
    double chosen = greatest ? -1e300 : 1e300;
    std::string who;
    int warned = 0;
    for (const auto& row : fixtures::splitLines(dir.get("grid.csv"))) {
      const auto f = fixtures::splitFields(row);
      if (f[0] == "variant" || std::stod(f[5]) != 20.0) continue;
      if (!f[4].empty() || f[3] != "ok") {
        ++warned;
        EXPECT_EQ(f[4], "form") << row;
        continue;
      }
      const double x = std::stod(f[column]);
      if (greatest ? x > chosen : x < chosen) chosen = x, who = "variant " + f[0] + " (B = " + f[1] + ", P = " + f[2] + ")";
    }
    EXPECT_EQ(warned, 6);
    EXPECT_NE(o.err.find("12 variants: 12 ok"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(std::string(greatest ? "greatest etaD" : "least PDk") + " at 20 kn: " + who), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("--best passed over 6 variants: 0 not ok, 6 with warnings"), std::string::npos) << o.err;

    // The shards' tables put together name the same variant, computing nothing.
    std::vector<std::string> tables = {"--best", best, "--table"};
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
      const std::string name = std::string("shard") + shard[0] + ".csv";
      std::vector<std::string> one = {"--quiet", "--shard", shard, "-o", name};
      one.insert(one.end(), grid.begin(), grid.end());
      ASSERT_EQ(dir.runProgram(kSweep, "", one).status, 0);
      tables.push_back(name);
    }
    const Outcome merged = dir.runProgram(kSweep, "", tables);
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, "");
    // All but the count of the variants, the notes of where the best lies
    // and the study's warning of a pitch varied on the measured diagram,
    // which the tables alone do not know.
    const std::string ranking = o.err.substr(o.err.find('\n') + 1);
    EXPECT_EQ(merged.err, ranking.substr(0, ranking.find("zevivad-sweep: note: ")));
    EXPECT_NE(o.err.find("zevivad-sweep: note: the best lies at the last value of P studied, 5.4: the optimum may lie "
                         "beyond the range\n"),
              std::string::npos)
        << o.err;
  }
}

// Where the best lies is said after it: at an end of a parameter's values,
// outside the data sample's ranges (and how many variants are); nothing of
// a best inside both.
TEST(Sweep, TheSummarySaysWhereTheBestLies) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  auto notes = [&](const char* best, std::vector<std::string> params) {
    std::vector<std::string> args = {"--best", best, "-o", "/dev/null", "container_ship.dat"};
    args.insert(args.end(), params.begin(), params.end());
    const Outcome o = dir.runProgram(kSweep, "", args);
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::string> said;
    for (const std::string& line : fixtures::splitLines(o.err))
      if (line.rfind("zevivad-sweep: note: ", 0) == 0) said.push_back(line.substr(21));
    return said;
  };
  EXPECT_EQ(notes("max:PDk@20", {"xB=1.0,1.3"}),
            (std::vector<std::string>{
                "the best lies at the last value of xB studied, 1.3: the optimum may lie beyond the range",
                "the best variant lies outside the data sample's ranges: Fn 0.252, CP 0.663, L/B 4.93 and B/T 4.16 lie "
                "within no type's ranges of the data sample; the nearest, trawlers, coasters, tugs, has CP 0.663 "
                "(0.55 to 0.65), B/T 4.16 (2.10 to 3.00) outside",
                "1 of the 2 variants lie outside the data sample's ranges"}));
  EXPECT_EQ(notes("PDk@20", {"--diagram", "bseries", "PD=0.6:1.2:0.1"}), std::vector<std::string>{});
  EXPECT_EQ(notes("PDk@20", {"--diagram", "bseries", "PD=0.6:1.2:0.1", "B=32,33"}),
            std::vector<std::string>{
                "the best lies at the first value of B studied, 32: the optimum may lie beyond the range"});
}

// Variants of the same value tie: the first of them is the best, for the
// least and the greatest alike, and from its table as from its run.
TEST(Sweep, ATieGoesToTheFirstVariant) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  for (const char* best : {"PDk@20", "max:PDk@20"}) {
    const Outcome o = dir.runProgram(kSweep, "", {"--best", best, "-o", "tie.csv", "container_ship.dat", "B=33,32,32,33"});
    ASSERT_EQ(o.status, 0) << o.err;
    const bool greatest = best[0] == 'm';
    // B 33 makes the greater power: the tie is between 2 and 3, or 1 and 4.
    const std::string first = greatest ? "variant 1 (B = 33)" : "variant 2 (B = 32)";
    EXPECT_NE(o.err.find(first), std::string::npos) << o.err;
    const Outcome table = dir.runProgram(kSweep, "", {"--best", best, "--table", "tie.csv"});
    EXPECT_NE(table.err.find(first), std::string::npos) << table.err;
  }
}

// A range of a million values is a study (here its last variant alone, as
// a shard); one value more is refused before anything runs.
TEST(Sweep, ARangeOfAMillionValuesIsTakenAndNoMore) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o =
      dir.runProgram(kSweep, "", {"--quiet", "--shard", "1000000/1000000", "container_ship.dat", "LCB=1:1000000:1"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.substr(0, o.out.find(',', o.out.find(',') + 1)), "1000000,1000000") << o.out;
  const Outcome more =
      dir.runProgram(kSweep, "", {"--quiet", "--shard", "1000000/1000000", "container_ship.dat", "LCB=0:1000000:1"});
  EXPECT_EQ(more.status, 2);
  EXPECT_EQ(more.out, "");
  EXPECT_EQ(more.err,
            "zevivad-sweep: range '0:1000000:1' of LCB has more than a million values (see zevivad-sweep --help)\n");
}

// Scaling the breadth and the draughts keeps the form of the base deck: each
// variant deck, checked, shows the base's CB, CM, CWP and CP, and each row
// is zevivad's on that deck; a factor of 1 leaves the base's characters.
TEST(Sweep, AScrewVariedOnTheMeasuredDiagramIsSaidToChangeLittle) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;  // nothing: no warning
  };
  const Case cases[] = {
      {{"--quiet", "container_ship.dat", "P=4.5,5"}, "the study varies P on the measured diagram (K7 to K9 kept)"},
      {{"container_ship.dat", "B=31,32", "D=5.5,6", "AEA0=0.7"},
       "the study varies D and AEA0 on the measured diagram (K7 to K9 kept)"},
      {{"--quiet", "--diagram", "bseries", "container_ship.dat", "PD=0.8,0.9"}, nullptr},
      {{"--quiet", "container_ship.dat", "B=31,32"}, nullptr},
  };
  for (const Case& c : cases) {
    RunDirectory dir;
    dir.copyDeck("container_ship.dat");
    const Outcome o = dir.runProgram(kSweep, "", c.arguments);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::size_t at = o.err.find("zevivad-sweep: warning: ");
    if (!c.says) {
      EXPECT_EQ(at, std::string::npos) << o.err;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << o.err;
    EXPECT_EQ(o.err.compare(at + 24, std::strlen(c.says), c.says), 0) << o.err;
    // The last line of what the sweep says.
    EXPECT_EQ(o.err.find('\n', at), o.err.size() - 1);
  }
}

// The warnings column is the check's: for each variant that ran through,
// the codes of zevivad-check's warnings on the variant's deck, each once in
// the order found. The base deck has a blank inside a number, and some
// variants a screw whose tip lies below the base line.
TEST(Sweep, EachVariantsWarningsAreThoseOfTheCheckOfItsDeck) {
#ifndef ZEVIVAD_CHECK_BINARY
  GTEST_SKIP() << "zevivad-check is not built here";
#else
  RunDirectory dir;
  dir.put("blank.dat", fixtures::withCard(fixtures::deckText("container_ship.dat"), 4,
                                          "     313.6       16.       20.    49 20.        4.                 10."));
  const Outcome o = dir.runProgram(
      kSweep, "",
      {"--quiet", "--decks", "d", "-o", "w.csv", "blank.dat", "B=28,45", "D=6,7.5", "hS=3.3,5", "V2=22,40"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::map<std::string, std::string> warnings;  // variant -> its column
  for (const auto& row : fixtures::splitLines(dir.get("w.csv"))) {
    const auto f = fixtures::splitFields(row);
    if (f[0] != "variant" && f[5] == "ok") warnings[f[0]] = f[6];
  }
  ASSERT_EQ(warnings.size(), 16u);
  std::set<std::string> seen;
  for (const auto& [variant, column] : warnings) {
    char name[64];
    std::snprintf(name, sizeof name, "d/blank-v%02d.dat", std::stoi(variant));
    const Outcome c = dir.runProgram(ZEVIVAD_CHECK_BINARY, "", {"--json", name});
    std::string codes;
    std::set<std::string> listed;
    const nlohmann::json check = nlohmann::json::parse(c.out);
    for (const auto& finding : check["findings"]) {
      const std::string code = finding["code"];
      if (finding["level"] == "warning" && listed.insert(code).second) codes += (codes.empty() ? "" : ";") + code;
    }
    EXPECT_EQ(column, codes) << name;
    seen.insert(column);
  }
  EXPECT_GE(seen.size(), 2u);  // not the same warnings throughout
#endif
}

TEST(Sweep, ScaledShipsKeepTheirForm) {
#ifndef ZEVIVAD_CHECK_BINARY
  GTEST_SKIP() << "zevivad-check is not built here";
#else
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const Outcome o = dir.runProgram(kSweep, "", {"--quiet", "--decks", "d", "container_ship.dat", "xB=0.95:1.05:0.05",
                                               "xT=0.9,1"});
  ASSERT_EQ(o.status, 0) << o.err;
  auto formOf = [&](const std::string& deck) {
    const Outcome c = dir.runProgram(ZEVIVAD_CHECK_BINARY, "", {deck});
    std::string form;
    for (const auto& line : fixtures::splitLines(c.out))
      for (const char* q : {"  CB ", "  CM ", "  CWP ", "  CP "})
        if (line.rfind(q, 0) == 0) form += line.substr(0, 40) + "\n";
    EXPECT_EQ(c.status, 0) << deck << c.out;
    return form;
  };
  const std::string base = formOf("container_ship.dat");
  ASSERT_NE(base.find("CB       0.65"), std::string::npos) << base;
  for (int v = 1; v <= 6; ++v) {
    const std::string name = "d/container_ship-v" + std::to_string(v) + ".dat";
    EXPECT_EQ(formOf(name), base) << name;
    RunDirectory run;
    run.put("deck.dat", dir.get(name));
    ASSERT_EQ(run.runProgram(kProgram, "deck.dat\n").status, 0);
    const auto words = fixtures::scratchWords(run.get("ZEVIVAD.TMP"));
    std::size_t r = 0;
    for (const auto& row : fixtures::splitLines(o.out)) {
      const auto f = fixtures::splitFields(row);
      if (f[0] != std::to_string(v)) continue;
      for (std::size_t k = 0; k < 27; ++k) EXPECT_EQ(f[5 + k], words[r * 27 + k]) << name;
      ++r;
    }
    EXPECT_EQ(r * 27, words.size());
  }
  // Variant 4: xB = 1, xT = 1, the base deck itself.
  EXPECT_EQ(dir.get("d/container_ship-v4.dat"), fixtures::deckText("container_ship.dat"));
  // Variant 1: B, the areas and the volume scaled exactly, in their columns.
  const auto lines = fixtures::splitLines(dir.get("d/container_ship-v1.dat"));
  EXPECT_EQ(lines[2], "      200.      205.      30.4        9.        9.       97.   36457.2\r");
  EXPECT_EQ(lines[3], "   268.128     13.68      17.1     4674.       3.6                 10.\r");
#endif
}

TEST(Sweep, ArgumentMistakesEndBeforeAnythingRuns) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  dir.put("bad.dat", fixtures::withCard(fixtures::deckText("container_ship.dat"), 3, "      200.      2O5."));
  const std::vector<std::vector<std::string>> mistakes = {
      {"container_ship.dat"},                   // no parameter
      {"container_ship.dat", "BEAM=30:34:1"},   // unknown name
      {"container_ship.dat", "IJ=3,4"},         // not on K1 to K6
      {"container_ship.dat", "B=30:34:0"},      // step 0
      {"container_ship.dat", "B=30:34:-1"},     // step below 0
      {"container_ship.dat", "B=34:30:1"},      // FROM above TO
      {"container_ship.dat", "B=123456789.5"},  // does not fit F10.4
      {"container_ship.dat", "fitDegree=4.5"},  // an integer field
      {"container_ship.dat", "B=30,abc"},
      {"bad.dat", "B=30:34:1"},  // cannot be read through
      {"missing.dat", "B=30:34:1"},
      {"/dev/zero", "B=30:34:1"},  // a device, read up to a bound
      {"--jobs", "0", "container_ship.dat", "B=30"},
      {"--shard", "3/2", "container_ship.dat", "B=30"},
      {"--best", "PDk@20.5", "container_ship.dat", "B=30"},  // not a speed of the range
      {"--best", "Power@20", "container_ship.dat", "B=30"},
      {"--decks", "container_ship.dat", "container_ship.dat", "B=30"},
      {"container_ship.dat", "B=30:34:1", "B=31"},     // a field twice
      {"container_ship.dat", "TF+TA=9,10", "xT=1.1"},  // directly and by a scale
      {"container_ship.dat", "xB=0.9", "xB=1.1"},      // a scale twice
      {"container_ship.dat", "xL=0,1"},                // a factor of 0
      {"container_ship.dat", "xL=100000"},             // VOL does not fit F10.2
      {"--best", "max:PDk", "container_ship.dat", "B=30"},
      {"-o", "container_ship.dat", "container_ship.dat", "B=30"},  // the deck itself
      {"--table", "container_ship.dat"},                           // no --best
  };
  for (const auto& args : mistakes) {
    std::vector<std::string> all = {"--decks", "out-decks"};
    if (args[0] == "--decks") all.clear();
    all.insert(all.end(), args.begin(), args.end());
    const Outcome o = dir.runProgram(kSweep, "", all);
    EXPECT_EQ(o.status, 2) << args.back();
    EXPECT_EQ(o.out, "") << args.back();
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_FALSE(dir.has("out-decks")) << args.back();
  }
  // A field of K7 to K9 is the diagram's, not the study's: named as such.
  for (const char* parameter : {"IJ=3,4", "Jo(3)=0.2", "KQm10(9)=0.1"}) {
    const Outcome o = dir.runProgram(kSweep, "", {"container_ship.dat", parameter});
    EXPECT_EQ(o.status, 2) << parameter;
    EXPECT_NE(o.err.find("is not a numeric field of K1 to K6"), std::string::npos) << o.err;
  }
}

// A study computes page 1's values without writing the report: a value
// that cannot be formed ends the variant as it ends zevivad's run, after
// every speed: a diagram point with no torque divides by zero in its etaO,
// a count of propellers beyond 32 bits is no integer.
TEST(Sweep, AValueOfPageOneThatCannotBeFormedEndsTheVariant) {
  RunDirectory dir;
  const std::string ship = fixtures::deckText("container_ship.dat");
  dir.put("torque.dat", fixtures::withCard(ship, 9, "   0.375 0.351 0.325 0.297 0.264 0.231 0.195 0.162 0.000"));
  dir.put("count.dat", fixtures::withCard(ship, 6, " 3.E9   4.        6.       3.3       4.8      0.75"));
  for (const char* deck : {"torque", "count"}) {
    const Outcome o = dir.runProgram(
        kSweep, "", {"--quiet", "-o", std::string(deck) + ".csv", std::string(deck) + ".dat", "B=31,32"});
    EXPECT_EQ(o.status, 0) << o.err;
  }
  struct Expected {
    std::string csv, variant, status;
  };
  for (const Expected& e : {Expected{"torque.csv", "1", "M6103"}, Expected{"torque.csv", "2", "M6103"},
                            Expected{"count.csv", "1", "M6101"}, Expected{"count.csv", "2", "M6101"}}) {
    std::size_t rows = 0;
    for (const auto& row : fixtures::splitLines(dir.get(e.csv))) {
      const auto f = fixtures::splitFields(row);
      if (f[0] != e.variant) continue;
      ++rows;
      EXPECT_EQ(f[2], e.status) << e.csv << " " << e.variant;
      EXPECT_NE(f[4], "");  // the speed's results
    }
    EXPECT_EQ(rows, 9u) << e.csv << " " << e.variant;
  }
}

// Runs the sweep in dir with a worker killed once it is well into its work
// (the sweep's own exit status back), its output in crash.csv and its
// summary in crash.err.
int sweepWithAWorkerKilled(const RunDirectory& dir, const std::vector<std::string>& arguments) {
  const std::string out = (dir / "crash.csv").string(), err = (dir / "crash.err").string();
  std::vector<std::string> all = {kSweep, "-o", out};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t sweep = fork();
  if (sweep == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    freopen(err.c_str(), "w", stderr);
    execv(kSweep.c_str(), argv.data());
    _exit(127);
  }
  // A worker of the sweep, once it is at work.
  pid_t worker = 0;
  for (int k = 0; k < 500 && worker == 0; ++k) {
    usleep(10000);
    std::ifstream children("/proc/" + std::to_string(sweep) + "/task/" + std::to_string(sweep) + "/children");
    if (children >> worker && k < 20) worker = 0;  // well into its first variant
  }
  EXPECT_GT(worker, 0);
  if (worker > 0) kill(worker, SIGKILL);
  int status = 0;
  waitpid(sweep, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  return WEXITSTATUS(status);
}

// variant -> the statuses of its rows and its count of rows.
struct RowsOfVariant {
  std::set<std::string> statuses;
  std::size_t rows = 0;
};
std::map<std::string, RowsOfVariant> rowsByVariant(const std::string& csv) {
  std::map<std::string, RowsOfVariant> rows;
  for (const auto& row : fixtures::splitLines(csv)) {
    const auto f = fixtures::splitFields(row);
    if (f[0] == "variant") continue;
    rows[f[0]].statuses.insert(f[2]);
    ++rows[f[0]].rows;
    if (f[2] == "crash") {
      EXPECT_EQ(f[4], "");  // no results
    }
  }
  return rows;
}

// A worker killed while it computes a variant: that variant has one row,
// status crash; its replacement computes the rest; the summary gives the
// signal and the sweep ends with status 1.
TEST(Sweep, AKilledWorkersVariantHasItsCrashRow) {
  RunDirectory dir;
  // 80,001 speeds a variant: a worker is killed well inside one.
  dir.put("slow.dat", fixtures::withCard(fixtures::deckText("container_ship.dat"), 2,
                                         "     1.025" + std::string(30, ' ') + "       14.       22.    0.0001"));
  EXPECT_EQ(sweepWithAWorkerKilled(dir, {"--jobs", "2", "--max-speeds", "100000", "slow.dat", "B=30:31:0.25"}), 1);
  const std::string summary = dir.get("crash.err");
  EXPECT_NE(summary.find("5 variants: 1 crash, 4 ok"), std::string::npos) << summary;
  EXPECT_NE(summary.find("1 crash: a worker ended by signal 9"), std::string::npos) << summary;
  const auto rows = rowsByVariant(dir.get("crash.csv"));
  EXPECT_EQ(rows.size(), 5u);
  std::size_t crashes = 0;
  for (const auto& [variant, r] : rows) {
    EXPECT_EQ(r.statuses.size(), 1u) << variant;
    crashes += r.statuses.count("crash");
  }
  EXPECT_EQ(crashes, 1u);
}

// Variants of a few speeds go to the parent a block at a time: a worker
// killed in the slow second variant of its block, the first done but its
// last record not yet sent (its 1,601 rows were), puts the crash on the
// second; the first and third are computed again, each with its rows once.
TEST(Sweep, TheCrashIsThatOfTheVariantBeingComputed) {
  RunDirectory dir;
  dir.put("ship.dat", fixtures::deckText("container_ship.dat"));  // 9 speeds
  EXPECT_EQ(sweepWithAWorkerKilled(dir, {"--jobs", "1", "--max-speeds", "2000000", "ship.dat", "dV=0.005,0.000005,1"}),
            1);
  const auto rows = rowsByVariant(dir.get("crash.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.at("1").statuses, std::set<std::string>{"ok"});
  EXPECT_EQ(rows.at("1").rows, 1601u);
  EXPECT_EQ(rows.at("2").statuses, std::set<std::string>{"crash"});
  EXPECT_EQ(rows.at("2").rows, 1u);
  EXPECT_EQ(rows.at("3").statuses, std::set<std::string>{"ok"});
  EXPECT_EQ(rows.at("3").rows, 9u);
}

// A sweep killed while its workers wait for room, its output a pipe that
// nobody reads, leaves no worker behind: each finds its parent gone and
// ends.
TEST(Sweep, TheWorkersOfAKilledSweepEnd) {
  RunDirectory dir;
  dir.put("ship.dat", fixtures::deckText("container_ship.dat"));
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // the workers left behind become ours
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t sweep = fork();
  if (sweep == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    dup2(out[1], 1);
    freopen("/dev/null", "w", stderr);
    execl(kSweep.c_str(), kSweep.c_str(), "--quiet", "--jobs", "2", "ship.dat", "B=30:34:0.0001", nullptr);
    _exit(127);
  }
  ::close(out[1]);
  // Its workers, once the pipe is full and their results wait.
  std::vector<pid_t> workers;
  for (int k = 0; k < 500 && workers.size() < 2; ++k) {
    usleep(10000);
    workers.clear();
    std::ifstream children("/proc/" + std::to_string(sweep) + "/task/" + std::to_string(sweep) + "/children");
    for (pid_t pid; children >> pid;) workers.push_back(pid);
  }
  ASSERT_EQ(workers.size(), 2u);
  usleep(300000);
  kill(sweep, SIGKILL);
  waitpid(sweep, nullptr, 0);
  for (pid_t worker : workers) {
    bool ended = false;
    for (int k = 0; k < 1000 && !ended; ++k) {  // ten seconds at most
      ended = waitpid(worker, nullptr, WNOHANG) == worker;
      if (!ended) usleep(10000);
    }
    EXPECT_TRUE(ended) << "worker " << worker;
    if (!ended) {
      kill(worker, SIGKILL);
      waitpid(worker, nullptr, 0);
    }
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ::close(out[0]);
}

// The sweep reads any deck zevivad reads: one of 80 MB, its lines after K9
// never read, is swept like its first nine lines.
// The binary table reads back as the CSV's rows, and the shards' tables
// put together are the whole study's, byte for byte; a table cut short is
// said to be so, never read past its end.
TEST(Sweep, TheBinaryTableReadsBackAndItsShardsMakeTheWhole) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  const std::vector<std::string> study = {"container_ship.dat", "B=31:33:0.5", "LCB=97,180"};
  auto sweep = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--quiet", "--jobs", "2"});
    args.insert(args.end(), study.begin(), study.end());
    const Outcome o = dir.runProgram(kSweep, "", args);
    EXPECT_EQ(o.status, 0) << o.err;
    return o.out;
  };
  const std::string whole = sweep({"--format", "binary"});
  const auto rows = fixtures::splitLines(sweep({}));
  std::string error;
  const auto layout = readSweepTable(whole, &error);
  ASSERT_TRUE(layout) << error;
  EXPECT_EQ(layout->columns, fixtures::splitFields(rows[0]));
  EXPECT_EQ(layout->parameters, 2u);
  EXPECT_EQ(layout->records, static_cast<std::int64_t>(rows.size() - 1));
  EXPECT_EQ(layout->width, 2u + 27u + 3u);
  EXPECT_EQ(layout->texts, (std::vector<std::string>{"ok", "form", "M6201", ""}));
  std::vector<std::string> shards;
  for (const char* shard : {"1/3", "2/3", "3/3"}) shards.push_back(sweep({"--format", "binary", "--shard", shard}));
  const auto joined = joinSweepTables(std::vector<std::string_view>(shards.begin(), shards.end()), &error);
  ASSERT_TRUE(joined) << error;
  EXPECT_TRUE(*joined == whole);
  for (const std::size_t cut : {std::size_t{0}, std::size_t{10}, whole.size() / 2, whole.size() - 1}) {
    EXPECT_FALSE(readSweepTable(std::string_view(whole).substr(0, cut), &error)) << cut;
    EXPECT_NE(error.find("the study's table"), std::string::npos) << error;
  }
  EXPECT_FALSE(joinSweepTables({shards[0], whole.substr(0, whole.size() - 3)}, &error));
}

TEST(Sweep, ADeckOfEightyMegabytesIsSwept) {
  RunDirectory dir;
  std::string deck = fixtures::deckText("container_ship.dat");
  dir.put("short.dat", deck);
  const std::string filler = std::string(78, 'x') + "\r\n";
  deck.reserve(deck.size() + 80 * 1024 * 1024);
  while (deck.size() < 80u * 1024 * 1024) deck += filler;
  dir.put("long.dat", deck);
  const Outcome big = dir.runProgram(kSweep, "", {"--quiet", "long.dat", "B=31,32"});
  const Outcome small = dir.runProgram(kSweep, "", {"--quiet", "short.dat", "B=31,32"});
  ASSERT_EQ(big.status, 0) << big.err;
  EXPECT_EQ(big.out, small.out);
}

// A study's values as the parameters give them, and its scales checked at
// their least and greatest factors wherever the list puts them.
TEST(Sweep, AStudysValuesAndTheFitOfItsScales) {
  Parameter p;
  ASSERT_FALSE(parseParameter("B=-0.02:0.01:0.01", p));
  EXPECT_EQ(p.values, (std::vector<std::string>{"-0.02", "-0.01", "0.00", "0.01"}));
  // Counts beyond 64 bits, formed exactly.
  p = Parameter{};
  ASSERT_FALSE(parseParameter("B=123456789012345678901.5:123456789012345678902.5:0.5", p));
  EXPECT_EQ(p.values, (std::vector<std::string>{"123456789012345678901.5", "123456789012345678902.0",
                                                "123456789012345678902.5"}));
  std::string failure;
  const auto base = BaseDeck::parse(fixtures::deckText("container_ship.dat"), "ship.dat", &failure);
  ASSERT_TRUE(base) << failure;
  const struct {
    std::vector<std::string> parameters;
    const char* error;  // nothing: the study is made
  } cases[] = {
      {{"B=30:34:0.001", "xL=1,0.5"}, nullptr},
      {{"xL=1,100000,0.5"}, "VOL scaled to 4264000000 does not fit its 10 columns on K3"},
      {{"xL=1,0.000000001,2"}, nullptr},  // the least rounded to its columns
      {{"xB=1.1,1", "TF+TA=9,10", "xL=0.9,100000,2"}, "VOL scaled to 4690400000.0 does not fit its 10 columns on K3"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto study = makeStudy(*base, c.parameters, &error);
    EXPECT_EQ(study.has_value(), c.error == nullptr) << c.parameters.back();
    if (c.error != nullptr) {
      EXPECT_EQ(error, c.error);
    }
  }
}

// The man page names as parameters exactly the numeric fields of K1 to K6
// of the catalogue.
TEST(Sweep, ManPageNamesEveryFieldOfTheCatalogueItTakes) {
  std::string page = fixtures::readFile(fs::path(ZEVIVAD_E2E_DATA) / ".." / ".." / "doc" / "zevivad-sweep.1");
  const std::size_t begin = page.find("shows them (");
  ASSERT_NE(begin, std::string::npos);
  std::string list = page.substr(begin + 12, page.find(')', begin) - begin - 12);
  std::replace(list.begin(), list.end(), '\n', ' ');
  std::set<std::string> named;
  for (std::string name : fixtures::splitFields(list)) named.insert(name.substr(name.find_first_not_of(' ')));
  std::set<std::string> fields;
  for (const DeckField& f : deckCatalogue())
    if (f.card <= 6 && f.edit != FieldEdit::Text) fields.insert(f.symbol);
  EXPECT_EQ(named, fields);
}

}  // namespace
}  // namespace zevivad
