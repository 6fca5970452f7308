// zevivad-export run as a program: its tables against the files zevivad
// writes for the same decks, and its ends against zevivad's.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "numeric/field_editing.h"
#include "tests/fixtures/deck_text.h"
#include "tests/fixtures/program_run.h"

namespace zevivad {
namespace {

using fixtures::Outcome;
using fixtures::readFile;
using fixtures::splitFields;
using fixtures::splitLines;
using fixtures::RunDirectory;
using fixtures::kTestData;
namespace fs = std::filesystem;

// These tests run zevivad-export as a separate process in a RunDirectory and judge it by its exit
// status, its two output streams and the files it leaves. The expected values come from stored
// result files or from a zevivad run on the same deck in the same directory. zevivad gets the deck
// name in runProgram's second argument, while zevivad-export gets it in the argument list. Numbers
// are compared as text for CSV and as exact doubles for JSON, so a change in rounding or column
// order shows up.
const fs::path kExport = ZEVIVAD_EXPORT_BINARY;
const fs::path kProgram = ZEVIVAD_BINARY;

class Export : public testing::TestWithParam<const char*> {};

TEST_P(Export, CsvHoldsTheScratchFileValuesWordForWord) {
  const std::string stem = GetParam();
  RunDirectory dir;
  dir.copyDeck(stem + ".dat");
  Outcome o = dir.runProgram(kExport, "", {stem + ".dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // The export must not write zevivad's own print and scratch files as a side effect; its table
  // goes to standard output alone.
  EXPECT_FALSE(dir.has("ZEVIVAD.PRT"));
  EXPECT_FALSE(dir.has("ZEVIVAD.TMP"));
  const auto lines = splitLines(o.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "V_kn,Fn,CF,CPV,CA,CW,CPB,CPT,CAPP,CT,w,t,J,KT,KQ,etaH,etaO,etaR,etaD,RT_kN,PE_kW,N_1/min,PD_kW,kn,"
            "Nk_1/min,kp,PDk_kW");
  // The table's lines end in a bare line feed, unlike the run-time error messages further down,
  // which use CR LF.
  EXPECT_EQ(o.out.find('\r'), std::string::npos);
  // The rows are flattened in reading order and compared as strings, so "0.10" against "0.1" would
  // fail although the numbers are equal. The width check on each row is still needed, because a
  // field moved from one row to the next would leave the flattened list unchanged.
  std::vector<std::string> words;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto fields = splitFields(lines[i]);
    EXPECT_EQ(fields.size(), 27u) << "row " << i;
    words.insert(words.end(), fields.begin(), fields.end());
  }
  EXPECT_EQ(words, fixtures::scratchWords(readFile(kTestData / "expected" / (stem + ".TMP"))));
}

TEST_P(Export, JsonNumbersReadBackToTheScratchFileValues) {
  const std::string stem = GetParam();
  RunDirectory dir;
  dir.copyDeck(stem + ".dat");
  Outcome o = dir.runProgram(kExport, "", {"--json", stem + ".dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  // ordered_json keeps the keys in the order they were written. The plain json type would sort
  // them by name, and the walk below pairs values with scratch words by position.
  const auto j = nlohmann::ordered_json::parse(o.out);
  EXPECT_EQ(j["deck"], stem + ".dat");
  EXPECT_EQ(j["units"]["PDk"], "kW");
  EXPECT_EQ(j["units"]["N"], "1/min");
  const auto words = fixtures::scratchWords(readFile(kTestData / "expected" / (stem + ".TMP")));
  // This must stop the test on a mismatch: together with the 27 keys asserted for each speed, it
  // keeps words[k] within range.
  ASSERT_EQ(j["speeds"].size() * 27, words.size());
  std::size_t k = 0;
  for (const auto& speed : j["speeds"]) {
    ASSERT_EQ(speed.size(), 27u);
    for (const auto& [name, value] : speed.items()) {
      (void)name;
      EXPECT_EQ(value.get<double>(), std::strtod(words[k].c_str(), nullptr)) << name << " word " << k;
      ++k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Decks, Export, testing::Values("container_ship", "twin_screw", "single_point"));

// A long range: the same words in the same order as zevivad's scratch
// file.
TEST(ExportLongRange, HoldsTheWordsOfZevivadsScratchFile) {
  RunDirectory dir;
  // The card runs from 5 to 24.9902 knots in steps of 0.0098. That is 19.9902 / 0.0098, about
  // 2039.8 steps, and the table is expected to have 2041 rows, the first speed included.
  dir.put("deck.dat", fixtures::withCard(fixtures::deckText("container_ship.dat"), 2,
                                         "     1.025" + std::string(30, ' ') + "        5.   24.9902    0.0098"));
  ASSERT_EQ(dir.runProgram(kProgram, "deck.dat\n").status, 0);
  const auto words = fixtures::scratchWords(dir.get("ZEVIVAD.TMP"));
  ASSERT_EQ(words.size(), 2041u * 27u);
  Outcome csv = dir.runProgram(kExport, "", {"deck.dat"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::vector<std::string> csvWords;
  const auto lines = splitLines(csv.out);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto fields = splitFields(lines[i]);
    csvWords.insert(csvWords.end(), fields.begin(), fields.end());
  }
  EXPECT_EQ(csvWords, words);
  Outcome json = dir.runProgram(kExport, "", {"--json", "deck.dat"});
  ASSERT_EQ(json.status, 0) << json.err;
  std::size_t k = 0;
  const auto parsed = nlohmann::ordered_json::parse(json.out);
  for (const auto& speed : parsed["speeds"])
    for (const auto& [name, value] : speed.items())
      ASSERT_EQ(value.get<double>(), std::strtod(words[k++].c_str(), nullptr)) << name;
  // The loop alone would pass a JSON table that stops early, so the number of values read is
  // checked against the scratch file as well.
  EXPECT_EQ(k, words.size());
}

// The page-1 rows of the open-water table rebuilt from the exported fits.
TEST(ExportFits, DiagramPointsAreThePageOneRowsAndTheFullScaleValuesFollowTheCorrection) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  Outcome o = dir.runProgram(kExport, "", {"--json", "--what", "fits", "container_ship.dat"});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto j = nlohmann::ordered_json::parse(o.out);
  const std::string page = readFile(kTestData / "expected" / "container_ship.PRT");
  ASSERT_EQ(j["points"].size(), 9u);
  for (const auto& p : j["points"]) {
    std::string row = "     " + editFixed(p["Jo"].get<double>(), 5, 3);
    for (const char* column : {"KTm", "KQm10", "etaOm", "KTpr", "KQpr10"})
      row += editFixed(p[column].get<double>(), 10, 3);
    EXPECT_NE(page.find("\r\n" + row + "\r\n"), std::string::npos) << row;
    EXPECT_EQ(p["KT"].get<double>(), p["KTpr"].get<double>() + j["deltaKT"].get<double>());
    EXPECT_GT(p["KQ10"].get<double>(), 0.0);
  }
  EXPECT_EQ(j["fitDegree"], 4);
  EXPECT_EQ(j["coefficients"]["ktOfJ"].size(), 5u);

  Outcome csv = dir.runProgram(kExport, "", {"--what=fits", "container_ship.dat"});
  ASSERT_EQ(csv.status, 0);
  EXPECT_EQ(splitLines(csv.out).size(), 10u);
  EXPECT_EQ(splitLines(csv.out)[0], "Jo,KTm,KQm10,etaOm,KTpr,KQpr10,KT,KQ10,etaO");
  Outcome coefficients = dir.runProgram(kExport, "", {"--what", "coefficients", "container_ship.dat"});
  ASSERT_EQ(coefficients.status, 0);
  EXPECT_EQ(splitLines(coefficients.out).size(), 6u);  // the header and the powers 0 to 4

  dir.copyDeck("single_point.dat");
  Outcome none = dir.runProgram(kExport, "", {"--what", "fits", "single_point.dat"});
  EXPECT_EQ(none.out, "Jo,KTm,KQm10,etaOm,KTpr,KQpr10,KT,KQ10,etaO\n");
}

struct FaultCase {
  const char* what;
  int card;
  const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FaultCase's namespace.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const FaultCase& f, std::ostream* os) { *os << f.what; }

class ExportFault : public testing::TestWithParam<FaultCase> {};

// The expected status and message are taken from zevivad's run on the same faulty deck, not
// written out here. A deck that does not fault stops at the status assertion, since comparing two
// successful runs would prove nothing.
TEST_P(ExportFault, EndsAsTheProgramEndsAndLeavesNoFile) {
  const FaultCase& f = GetParam();
  RunDirectory dir;
  dir.put("deck.dat", fixtures::withCard(fixtures::deckText("container_ship.dat"), f.card, f.text));
  dir.put("earlier.csv", "an earlier table\n");
  const Outcome program = dir.runProgram(kProgram, "deck.dat\n");
  ASSERT_NE(program.status, 0);
  // The first element spells out its type so that the list's element type can be deduced; the
  // others may then be plain braces. Each list needs at least two entries, because args[1] labels
  // the failures.
  for (std::vector<std::string> args : {std::vector<std::string>{"-o", "out.csv", "deck.dat"},
                                        {"--json", "-o", "earlier.csv", "deck.dat"},
                                        {"--what", "fits", "-o", "out.csv", "deck.dat"}}) {
    const Outcome o = dir.runProgram(kExport, "", args);
    EXPECT_EQ(o.status, program.status) << args[1];
    EXPECT_EQ(o.err, program.err) << args[1];
    EXPECT_FALSE(dir.has("out.csv"));
    EXPECT_EQ(dir.get("earlier.csv"), "an earlier table\n");
  }
  // Looks at the whole directory, since a leftover with .partial in its name would escape the
  // checks on the two output names.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Decks, ExportFault,
    testing::Values(
        FaultCase{"CentreOfBuoyancyFarForward", 3,
                  "      200.      205.       32.       10.       10.      180.    42640."},
        FaultCase{"FirstSpeedZero", 2, "     1.025                                       0.       22.        1."},
        FaultCase{"SecondSpeedOverflows", 2, "     1.025                                     10.   1.E+151   1.E+150"},
        // Long ranges: a power of the second speed, and an operation
        // somewhere past 10^57 knots, overflow.
        FaultCase{"LongRangeSecondSpeedOverflows", 2,
                  "     1.025                                     10.  1.5E+148   1.E+145"},
        FaultCase{"LongRangeOverflowsOnTheWay", 2,
                  "     1.025                                     10.   1.9E+58    1.E+55"},
        FaultCase{"NoTorqueAtTheLastPoint", 9, "   0.375 0.351 0.325 0.297 0.264 0.231 0.195 0.162 0.000"},
        FaultCase{"PropellerCountBeyond32Bits", 6, " 3.E9   4.        6.       3.3       4.8      0.75"},
        FaultCase{"LetterInARealField", 3, "      200.      2O5.       32.       10.       10.       97.    42640."}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ExportEnds, RefusedDecksGiveTheProgramsMessageAndStatusTwo) {
  struct Case {
    int card;
    const char* text;
    const char* message;
  };
  // The counts 0 and 14 lie just outside the accepted 1 to 13, the speed step is exactly 0, and
  // the last Jo drops back to 0.100 after 0.800.
  const Case cases[] = {
      {7, " 0", "GRESKA NA KARTICI K7 : IJ < 1\n"},
      {7, "14", "GRESKA NA KARTICI K7 : IJ > 13\n"},
      {2, "     1.025                                     14.       22.        0.", "GRESKA NA KARTICI K2 : DV <= 0\n"},
      {7, " 9 0.100 0.200 0.300 0.400 0.500 0.600 0.700 0.800 0.100", "GRESKA U OPISU KT-KQ-JO DIJAGRAMA\n"},
  };
  for (const Case& c : cases) {
    RunDirectory dir;
    dir.put("deck.dat", fixtures::withCard(fixtures::deckText("container_ship.dat"), c.card, c.text));
    const Outcome o = dir.runProgram(kExport, "", {"-o", "out.csv", "deck.dat"});
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_EQ(o.err, c.message);
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(dir.has("out.csv"));
  }
}

TEST(ExportEnds, ArgumentMistakesAreOneLineAndStatusTwo) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  // In order: no deck, an unknown option, -o without its value, an unknown table, two decks, and a
  // value given to a plain switch.
  const std::vector<std::vector<std::string>> mistakes = {
      {}, {"--colour", "container_ship.dat"}, {"-o"}, {"--what", "powers", "container_ship.dat"},
      {"container_ship.dat", "container_ship.dat"}, {"--json=yes", "container_ship.dat"}};
  for (const auto& args : mistakes) {
    const Outcome o = dir.runProgram(kExport, "", args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    // Only the shape of the message is fixed, one line, so its wording may change freely.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  // A missing deck is a run-time failure, not an argument mistake: status 1 and the CR LF message
  // form.
  const Outcome missing = dir.runProgram(kExport, "", {"missing.dat"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "\r\nrun-time error F6416: OPEN(missing.dat)\r\n- file not found\r\n");
  const Outcome help = dir.runProgram(kExport, "", {"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start, so this tests that the help begins with the
  // usage line.
  EXPECT_EQ(help.out.rfind("usage: zevivad-export", 0), 0u);
}

TEST(ExportEnds, OutputFileAppearsWholeAndReplacesAnEarlierOne) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  dir.put("table.csv", "old\n");
  // The option follows the deck name here, so both orders of arguments have to be accepted.
  const Outcome o = dir.runProgram(kExport, "", {"container_ship.dat", "-o", "table.csv"});
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  const Outcome toStdout = dir.runProgram(kExport, "", {"container_ship.dat"});
  // Equality with the standard output table shows that the old content was replaced, neither kept
  // nor appended to.
  EXPECT_EQ(dir.get("table.csv"), toStdout.out);
  const Outcome noDirectory = dir.runProgram(kExport, "", {"container_ship.dat", "-o", "missing/table.csv"});
  EXPECT_EQ(noDirectory.status, 1);
  EXPECT_EQ(noDirectory.err, "\r\nrun-time error F6416: OPEN(missing/table.csv)\r\n- file not found\r\n");
}

}  // namespace
}  // namespace zevivad
