// zevivad-check run as a program: every finding on a small deck that shows
// it, none on the sound decks, the decks it cannot read through, and the
// fields it shows against the program's own reader and completion.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <tuple>

#include "calculation/calculation.h"
#include "deck/deck_catalogue.h"
#include "deck/deck_loading.h"
#include "deck/record_reader.h"
#include "check/inspection.h"
#include "files/memory_platform.h"
#include "tests/fixtures/deck_text.h"
#include "tests/fixtures/program_run.h"

namespace zevivad {
namespace {

using fixtures::Outcome;
using fixtures::RunDirectory;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

const fs::path kCheck = ZEVIVAD_CHECK_BINARY;
const fs::path kProgram = ZEVIVAD_BINARY;

struct Checked {
  Outcome outcome;
  Json json;
};

// Runs the check on one deck and parses its JSON. Json::parse throws on empty output, so decks
// that cannot be opened and usage mistakes are run through runProgram directly. The directory must
// not hold the program's own output files beforehand, because their absence afterwards is taken as
// proof that the check wrote none.
Checked check(RunDirectory& dir, const std::string& deck) {
  Checked c;
  c.outcome = dir.runProgram(kCheck, "", {"--json", deck});
  c.json = Json::parse(c.outcome.out);
  EXPECT_FALSE(dir.has("ZEVIVAD.PRT"));
  EXPECT_FALSE(dir.has("ZEVIVAD.TMP"));
  return c;
}

// Codes come in the order of the findings and repeat when a code was found more than once, so
// comparing with a list also checks that nothing else of that level was found.
std::vector<std::string> codes(const Json& j, const char* level) {
  std::vector<std::string> out;
  for (const auto& f : j["findings"])
    if (f["level"] == level) out.push_back(f["code"]);
  return out;
}

// The first finding of the code, on the card when one is given.
const Json* finding(const Json& j, const std::string& code, const std::string& card = "") {
  // The pointer returned leads into j, so the parsed JSON must outlive its use.
  for (const auto& f : j["findings"])
    if (f["code"] == code && (card.empty() || f["card"] == card)) return &f;
  return nullptr;
}

std::string example() { return fixtures::deckText("container_ship.dat"); }
std::string exampleWith(int card, const std::string& text) { return fixtures::withCard(example(), card, text); }

TEST(Check, SoundDecksGiveNoWarning) {
  for (const char* deck : {"container_ship.dat", "twin_screw.dat", "single_point.dat"}) {
    RunDirectory dir;
    dir.copyDeck(deck);
    const Checked c = check(dir, deck);
    // Notes do not raise the exit status: only warnings make it 1, and only a deck that cannot be
    // read through makes it 2.
    EXPECT_EQ(c.outcome.status, 0) << deck << c.outcome.out;
    EXPECT_EQ(codes(c.json, "warning"), std::vector<std::string>{}) << deck;
    EXPECT_TRUE(c.json["failure"].is_null());
  }
  RunDirectory dir;
  dir.copyDeck("twin_screw.dat");
  // The twin screw deck does carry a note, which shows that the loop above passes because notes
  // are no warnings, not because nothing was looked at.
  EXPECT_NE(finding(check(dir, "twin_screw.dat").json, "froude-regime"), nullptr);
}

// One deck and the finding it must give. An empty card makes the lookup take the first finding of
// the code on whatever card, so the card is then not tested; an empty name likewise leaves the
// name untested.
struct Case {
  const char* code;
  const char* level;
  std::string deck;
  const char* card;  // the card the finding names, or "" for none
  const char* name;  // the field or quantity it names
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.code; }

class Finds : public testing::TestWithParam<Case> {};

// The exit status is worked out from the findings themselves: 0 when the deck gives notes alone, 1
// as soon as there is a warning. A deck may give other findings besides the one looked for.
TEST_P(Finds, TheFindingOnASmallDeck) {
  const Case& c = GetParam();
  RunDirectory dir;
  dir.put("deck.dat", c.deck);
  const Checked checked = check(dir, "deck.dat");
  const Json* f = finding(checked.json, c.code, c.card);
  ASSERT_NE(f, nullptr) << checked.outcome.out;
  EXPECT_EQ((*f)["level"], c.level);
  if (*c.name) {
    EXPECT_EQ((*f)["name"], c.name);
  }
  EXPECT_FALSE((*f)["message"].get<std::string>().empty());
  EXPECT_EQ(checked.outcome.status, codes(checked.json, "warning").empty() ? 0 : 1);
}

// A sound speed card of seven fields of ten columns, with the fields between rho and the first
// speed left blank. Text appended to it falls behind the last field, which is what the
// ignored-text case needs.
const std::string K2 = "     1.025                                     14.       22.        1.";

INSTANTIATE_TEST_SUITE_P(
    Decks, Finds,
    testing::Values(
        Case{"implied-decimals", "warning",
             exampleWith(2, "         1                                     14.       22.        1."), "K2", "rho"},
        Case{"embedded-blank", "warning",
             exampleWith(3, "      200.     20 5.       32.       10.       10.       97.    42640."), "K3", "LWL"},
        Case{"ignored-text", "warning", exampleWith(2, K2 + "   SPEEDS"), "K2", ""},
        Case{"tab", "warning", exampleWith(3, "      200.\t    205.       32.       10.       10.       97.    42640."),
             "K3", ""},
        Case{"comma", "note", exampleWith(2, "     1.025,,,,14.,22.,1."), "K2", "nu"},
        Case{"short-card", "note", exampleWith(6, "   1.   4.        6.       3.3       4.8      0.75"), "K6", "c075"},
        Case{"diagram-count", "warning", exampleWith(8, "   0.303 0.275 0.242 0.212 0.176 0.137 0.095 0.052"), "K8",
             "KTm(9)"},
        Case{"diagram-count", "warning",
             exampleWith(7, " 9 0.100 0.200 0.300 0.400 0.500 0.600 0.700 0.800 0.850 0.900"), "K7", ""},
        Case{"diagram-order", "warning", exampleWith(7, " 9 0.100 0.300 0.200 0.400 0.500 0.600 0.700 0.800 0.850"),
             "K7", "Jo(3)"},
        Case{"diagram-order", "warning", exampleWith(9, "   0.375 0.351 0.325 0.297 0.264 0.231 0.195 0.162 0.172"),
             "K9", "KQm10(9)"},
        Case{"form", "warning",
             exampleWith(4, "     313.6       16.       20.     4920.       12.                 10."), "K4", "hB"},
        Case{"form", "warning", exampleWith(6, "   1.   4.        6.        8.       4.8      0.75"), "K6", "hS"},
        // The tip of a 7 m screw on a shaft 3.3 m up lies 0.2 m below the keel.
        Case{"form", "warning", exampleWith(6, "   1.   4.        7.       3.3       4.8      0.75"), "K6", "hS"},
        Case{"form", "warning",
             exampleWith(4, "     313.6       16.       20.     3000.        4.       20.       10."), "", "CWP"},
        Case{"domain", "warning",
             exampleWith(3, "      200.      205.       32.       10.       10.      180.    42640."), "",
             "1 - CP - 0.0225 x lcb"},
        Case{"domain", "warning",
             exampleWith(4, "     313.6       16.       20.     4920.        4.       95.       10."), "", "90 - iE"},
        Case{"domain", "warning",
             exampleWith(3, "      200.      205.      120.       10.       10.       97.    42640."), "", "L/B - 2"},
        Case{"domain", "warning", exampleWith(6, "   1.   0.        6.       3.3       4.8      0.75"), "", "Z"},
        Case{"domain", "warning",
             exampleWith(3, "      200.      205.        0.       10.       10.       97.    42640."), "", "B"},
        Case{"fault", "warning",
             exampleWith(2, "     1.025                                       0.       22.        1."), "", "M6202"},
        Case{"fault", "warning",
             exampleWith(2, "     1.025                                     14.       22.        0."), "K2", "dV"},
        // A length whose form quantities overflow in pow: the check's own
        // arithmetic faults too, and the check goes on with the probe's
        // finding instead of ending.
        Case{"fault", "warning",
             exampleWith(3, "      200.     1D110       32.       10.       10.       97.    42640."), "", "M6203"},
        Case{"extrapolation", "warning",
             fixtures::withCard(fixtures::withCard(exampleWith(7, " 5 0.100 0.200 0.300 0.400 0.450"), 8,
                                                   "   0.303 0.275 0.242 0.212 0.194"),
                                9, "   0.375 0.351 0.325 0.297 0.281"),
             "", "J"},
        Case{"cavitation-range", "note", exampleWith(6, "   1.   3.        6.       3.3       4.8      0.75"), "K6",
             "AEA0"},
        // The shipped hull without its bulb, at up to Fn 0.252.
        Case{"bulb", "note", exampleWith(4, "     313.6       16.        0.     4920.        4.                 10."),
             "K4", "ABT"},
        Case{"froude-regime", "note",
             exampleWith(2, "     1.025                                     14.       36.        2."), "", "Fn"}),
    [](const auto& info) {
      std::string name = std::string(info.param.code) + "_" + std::to_string(info.index);
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

// A rule's bound, at it, just inside and just outside: whether the warning
// (of the code, about the name) is there, and a part of its message.
struct Bound {
  const char* what;
  std::string deck;
  const char* code;
  const char* name;
  bool warned;
  const char* says;  // when warned: a part of the message; else: nothing
};

void PrintTo(const Bound& b, std::ostream* os) { *os << b.what; }

class AtTheBound : public testing::TestWithParam<Bound> {};

TEST_P(AtTheBound, TheWarningIsThereOrNot) {
  const Bound& b = GetParam();
  RunDirectory dir;
  dir.put("deck.dat", b.deck);
  const Checked checked = check(dir, "deck.dat");
  const Json* found = nullptr;
  for (const auto& f : checked.json["findings"])
    if (f["code"] == b.code && f["name"] == b.name) found = &f;
  ASSERT_EQ(found != nullptr, b.warned) << checked.outcome.out;
  if (found == nullptr) return;
  EXPECT_EQ((*found)["level"], "warning");
  EXPECT_NE((*found)["message"].get<std::string>().find(b.says), std::string::npos) << (*found)["message"];
}

// The shipped deck: B 32 m, T 10 m, LWL 205 m; a screw of D 6 m.
const std::string K4 = "     313.6       16.       20.     4920.        4.                 10.";
std::string withAM(const char* am) { return exampleWith(4, std::string(am) + K4.substr(10)); }
std::string withAW(const char* aw) { return exampleWith(4, K4.substr(0, 30) + aw + K4.substr(40)); }
std::string withHS(const char* hs) {
  return exampleWith(6, std::string("   1.   4.        6.") + hs + "       4.8      0.75");
}
// Five diagram points up to J 0.45, below every operating point of the
// range: every speed from 14 kn to the last is extrapolated.
std::string narrowDiagramTo(const char* lastSpeed) {
  return fixtures::withCard(
      fixtures::withCard(fixtures::withCard(exampleWith(2, std::string("     1.025") + std::string(30, ' ') +
                                                               "       14." + lastSpeed + "        1."),
                                            7, " 5 0.100 0.200 0.300 0.400 0.450"),
                         8, "   0.303 0.275 0.242 0.212 0.194"),
      9, "   0.375 0.351 0.325 0.297 0.281");
}

INSTANTIATE_TEST_SUITE_P(
    Decks, AtTheBound,
    testing::Values(
        // CM = AM / (B T) of 1 is a coefficient; above it none.
        Bound{"CM_1", withAM("      320."), "form", "CM", false, ""},
        Bound{"CM_below_1", withAM("   319.999"), "form", "CM", false, ""},
        Bound{"CM_above_1", withAM("   320.001"), "form", "CM", true, "lies outside (0, 1]"},
        // CWP = AW / (LWL B) likewise.
        Bound{"CWP_1", withAW("     6560."), "form", "CWP", false, ""},
        Bound{"CWP_below_1", withAW("  6559.999"), "form", "CWP", false, ""},
        Bound{"CWP_above_1", withAW("  6560.001"), "form", "CWP", true, "lies outside (0, 1]"},
        // The tip hS + D/2 at the aft draught TA 10 m is under water still,
        // and hS - D/2 at the base line above it.
        Bound{"tip_at_the_waterline", withHS("        7."), "form", "hS", false, ""},
        Bound{"tip_above_the_waterline", withHS("     7.001"), "form", "hS", true, "lies above the aft draught"},
        Bound{"tip_at_the_base_line", withHS("        3."), "form", "hS", false, ""},
        Bound{"tip_below_the_base_line", withHS("     2.999"), "form", "hS", true, "lies below the base line"},
        // A diagram's points must move strictly: two equal values are out
        // of order, as a pair that goes the wrong way is.
        Bound{"equal_Jo", exampleWith(7, " 9 0.100 0.200 0.200 0.400 0.500 0.600 0.700 0.800 0.850"),
              "diagram-order", "Jo(3)", true, "the advance ratios must increase"},
        Bound{"equal_KTm", exampleWith(8, "   0.303 0.275 0.275 0.212 0.176 0.137 0.095 0.052 0.032"),
              "diagram-order", "KTm(3)", true, "KTm must decrease as J increases"},
        // Eight speeds outside the diagram are all listed; a ninth is
        // counted after them.
        Bound{"eight_speeds_outside", narrowDiagramTo("       21."), "extrapolation", "J", true,
              "20 kn (J 0.47294941048164796), 21 kn (J 0.4683980416639014)"},
        Bound{"nine_speeds_outside", narrowDiagramTo("       22."), "extrapolation", "J", true,
              "21 kn (J 0.4683980416639014) and 1 more"}),
    [](const auto& info) { return std::string(info.param.what); });

// The list of eight speeds ends with the eighth, not with a count.
TEST(Check, EightSpeedsOutsideTheDiagramAreListedWithoutACount) {
  RunDirectory dir;
  dir.put("deck.dat", narrowDiagramTo("       21."));
  const Checked checked = check(dir, "deck.dat");
  const Json* f = finding(checked.json, "extrapolation");
  ASSERT_NE(f, nullptr);
  const std::string message = (*f)["message"];
  EXPECT_EQ(message.substr(message.size() - 28), "21 kn (J 0.4683980416639014)") << message;
  EXPECT_EQ((*f)["speed"], 14.0);
}

TEST(Check, FaultIsTheFailureTheProgramGives) {
  RunDirectory dir;
  dir.put("deck.dat", exampleWith(3, "      200.      205.       32.       10.       10.      180.    42640."));
  const Outcome program = dir.runProgram(kProgram, "deck.dat\n");
  for (const char* name : {"ZEVIVAD.PRT", "ZEVIVAD.TMP"}) fs::remove(dir / name);
  const Checked c = check(dir, "deck.dat");
  EXPECT_EQ(c.outcome.status, 1);
  const Json* f = finding(c.json, "fault");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ((*f)["name"], "M6201");
  EXPECT_EQ((*f)["report"], program.err);
  EXPECT_NE((*f)["message"].get<std::string>().find("exit status 1"), std::string::npos);
  EXPECT_EQ((*f)["stage"], "phase");
  // The run's failure as the runs show it, with the quantity being formed.
  const Json& run = c.json["runFailure"];
  EXPECT_EQ(run["code"], "M6201");
  EXPECT_EQ(run["report"], program.err);
  EXPECT_EQ(run["quantity"], "1 - CP - 0.0225 x lcb");
  EXPECT_EQ(run["fields"], Json::parse(R"(["LCB", "LPP", "VOL", "AM"])"));
  EXPECT_EQ(run["message"].get<std::string>().substr(0, 46), "pow: DOMAIN error forming 1 - CP - 0.0225 x lc");
  // The faulting speed, for a deck that fails in the speed loop.
  dir.put("speeds.dat", exampleWith(2, "     1.025" + std::string(30, ' ') + "       10.   1.E+151   1.E+150"));
  const Checked speeds = check(dir, "speeds.dat");
  const Json* atSpeed = finding(speeds.json, "fault");
  ASSERT_NE(atSpeed, nullptr);
  EXPECT_EQ((*atSpeed)["speed"], 1e150);
  EXPECT_EQ((*atSpeed)["name"], "M6203");
}

TEST(Check, DecksThatCannotBeReadThroughExitTwoWithTheirCode) {
  struct Failing {
    std::string deck;
    const char* code;
    const char* card;
  };
  std::string shortDeck = example();
  // Each pass drops the last line: the search starts before the final newline, finds the one
  // before it and keeps the text up to there. Four passes leave K1 to K5, so the reading runs out
  // at K6.
  for (int i = 0; i < 4; ++i) shortDeck.resize(shortDeck.rfind('\n', shortDeck.size() - 2) + 1);
  // One deck for each way of not reading through: a letter O inside a number, a letter in the last
  // field of the title card, a deck that ends early, and a count of diagram points too small or
  // too large. The last two carry the code IJ instead of a run-time error number.
  const Failing cases[] = {
      {exampleWith(3, "      200.      2O5.       32.       10.       10.       97.    42640."), "F6103", "K3"},
      {exampleWith(1, "SHIP                          CASE                          X"), "F6101", "K1"},
      {shortDeck, "F6501", "K6"},
      {exampleWith(7, " 0"), "IJ", "K7"},
      {exampleWith(7, "14"), "IJ", "K7"},
  };
  for (const Failing& f : cases) {
    RunDirectory dir;
    dir.put("deck.dat", f.deck);
    const Checked c = check(dir, "deck.dat");
    EXPECT_EQ(c.outcome.status, 2) << f.code;
    // Asserted, because the lines below look inside the failure object.
    ASSERT_FALSE(c.json["failure"].is_null()) << f.code;
    EXPECT_EQ(c.json["failure"]["code"], f.code);
    EXPECT_EQ(c.json["failure"]["card"], f.card) << f.code;
    EXPECT_FALSE(c.json["failure"]["report"].get<std::string>().empty());
    // The same as the first finding, an error at the card, with zevivad's
    // own message; the rest of that card is then not also warned of.
    ASSERT_FALSE(c.json["findings"].empty());
    const Json& error = c.json["findings"][0];
    EXPECT_EQ(error["level"], "error");
    EXPECT_EQ(error["code"], "unreadable");
    EXPECT_EQ(error["card"], f.card);
    EXPECT_EQ(error["report"], c.json["failure"]["report"]);
    EXPECT_EQ(codes(c.json, "warning"), std::vector<std::string>()) << f.code;
  }
  // A deck that cannot be opened, a usage mistake: one line on the error
  // output, nothing on the standard output.
  RunDirectory dir;
  // Run without check(), which would try to parse the empty output as JSON.
  const Outcome missing = dir.runProgram(kCheck, "", {"--json", "missing.dat"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "zevivad-check: run-time error F6416: OPEN(missing.dat) - file not found\n");
  // An unknown option, an unknown level and a call that names no deck.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--yaml", "deck.dat"},
                                               {"--level", "loud", "deck.dat"}, {"--json"}}) {
    const Outcome usage = dir.runProgram(kCheck, "", args);
    EXPECT_EQ(usage.status, 2) << args[0];
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(std::count(usage.err.begin(), usage.err.end(), '\n'), 1) << usage.err;
  }
}

// Several decks in one call: a list of the decks' objects, the text naming
// the deck of each finding, the exit status the worst; --level hides the
// findings below it.
TEST(Check, SeveralDecksAndTheLeastLevelShown) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  dir.put("rho.dat", exampleWith(2, "         1                                     14.       22.        1."));
  dir.put("ij.dat", exampleWith(7, "14"));
  // The four decks cover a sound one, one with a warning, one that cannot be read through and one
  // that cannot be opened. The last appears only on the error output, so the list holds three
  // objects, and the exit status is 2.
  const Outcome o = dir.runProgram(kCheck, "", {"--json", "container_ship.dat", "rho.dat", "ij.dat", "gone.dat"});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("OPEN(gone.dat)"), std::string::npos);
  const Json list = Json::parse(o.out);
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["deck"], "container_ship.dat");
  EXPECT_EQ(codes(list[1], "warning"), std::vector<std::string>{"implied-decimals"});
  EXPECT_EQ(codes(list[2], "error"), std::vector<std::string>{"unreadable"});

  // Without the two unreadable decks the worst left is a warning, so the status is 1. The
  // container ship has a sample-range note, so the absence of any note in the text shows that the
  // level was applied.
  const Outcome warned = dir.runProgram(kCheck, "", {"--level", "warning", "container_ship.dat", "rho.dat"});
  EXPECT_EQ(warned.status, 1);
  EXPECT_NE(warned.out.find("rho.dat: warning implied-decimals"), std::string::npos) << warned.out;
  EXPECT_EQ(warned.out.find("note "), std::string::npos) << warned.out;
  // A single deck gives an object, not a list of one. Its warning lies below the level asked for,
  // so the findings are empty.
  const Json errorsOnly = Json::parse(dir.runProgram(kCheck, "", {"--json", "--level", "error", "rho.dat"}).out);
  EXPECT_TRUE(errorsOnly["findings"].empty());
}

// The fields the check shows are what the program's reader and completion
// hold, and what its calculation uses.
TEST(Check, ReadAndUsedAreWhatTheProgramHolds) {
  // Two decks are built from the same text: one straight from the record reader, before defaults
  // are filled in, to compare with "read", and one completed by loadDeck, to compare with "used".
  for (const char* name : {"container_ship.dat", "twin_screw.dat", "single_point.dat"}) {
    RunDirectory dir;
    dir.copyDeck(name);
    const Json j = check(dir, name).json;

    MemoryFileSystem files(name, fixtures::deckText(name));
    auto opened = files.openForReading(name, nullptr);
    RecordReader reader(*opened);
    const InputDeck read = std::get<InputDeck>(readInputDeck(reader, name));
    const InputDeck completed = std::get<InputDeck>(loadDeck(files, name));
    Calculation calculation(completed);
    ASSERT_FALSE(calculation.prepare());
    // An estimated CA is compared with the one at the first speed. The factor from knots to m/s is
    // 0.5144 in single precision, widened to double; a plain 0.5144 would give a slightly
    // different speed and could break the exact comparison.
    const double firstCA = calculation.evaluate(completed.V1 * 0.5144000053405762).result.CA;

    std::size_t k = 0;
    // The catalogue also lists diagram points beyond the deck's count, which the check leaves out,
    // so the JSON has its own counter k. With IJ = 9 the points of index 0 to 8 are compared and
    // the rest skipped.
    for (const DeckField& f : deckCatalogue()) {
      if (f.isDiagramPoint() && f.index >= read.IJ) continue;
      ASSERT_LT(k, j["fields"].size());
      const Json& shown = j["fields"][k++];
      ASSERT_EQ(shown["name"], f.symbol);
      const std::string symbol = f.symbol;
      if (f.edit == FieldEdit::Text) {
        EXPECT_EQ(shown["read"], read.*f.text);
        // Text takes no part in the calculation, so there is no used value to show.
        EXPECT_TRUE(shown["used"].is_null());
        continue;
      }
      if (f.edit == FieldEdit::Integer) {
        EXPECT_EQ(shown["read"], read.*f.integer) << symbol;
        EXPECT_EQ(shown["used"], completed.*f.integer) << symbol;
        continue;
      }
      // Compared exactly, not within a tolerance, so the JSON must give enough digits to read back
      // as the same double.
      EXPECT_EQ(shown["read"].get<double>(), realValue(read, f)) << name << " " << symbol;
      // The completed deck gives the used value unless the calculation settles it later: S, iE and
      // hB come from the hull it worked out, c075 and tc075 from its own copy of the deck after
      // prepare(), and CA from the first speed unless a positive one was given.
      double used = realValue(completed, f);
      if (symbol == "S") used = calculation.hull().S;
      if (symbol == "iE") used = calculation.hull().iE;
      if (symbol == "hB") used = calculation.hull().hB;
      if (symbol == "c075" || symbol == "tc075") used = realValue(calculation.deck(), f);
      if (symbol == "CA" && !(completed.CA > 0)) used = firstCA;
      EXPECT_EQ(shown["used"].get<double>(), used) << name << " " << symbol;
    }
    // Every field shown was matched with one of the catalogue, so the JSON has none left over.
    EXPECT_EQ(k, j["fields"].size());
    EXPECT_EQ(j["derived"]["CB"].get<double>(), calculation.hull().CB);
    EXPECT_EQ(j["derived"]["S"].get<double>(), calculation.hull().S);
  }
}

// A NUL or an escape in a title is shown, not passed on: the line is not
// cut, and nothing reaches the terminal as a command.
TEST(Check, TextFormShowsControlCharactersAsEscapes) {
  RunDirectory dir;
  // The length 5 is given because a string built from the literal alone would end at the NUL. The
  // hexadecimal escape ends at the bracket, which is no hexadecimal digit.
  dir.put("deck.dat", exampleWith(1, std::string("BROD\0", 5) + "\x1b[31mX"));
  const Outcome o = dir.runProgram(kCheck, "", {"deck.dat"});
  // The title is shown twice, as typed within quotes and as read, and both must be escaped. The
  // newline at the end of the text looked for shows that the line goes on past the NUL.
  EXPECT_NE(o.out.find("\"BROD\\0\\x1B[31mX\"  BROD\\0\\x1B[31mX\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(o.out.find('\0'), std::string::npos);
}

// Where each ship lies against the ranges of the method's data sample: a
// note naming the types that hold it, or the nearest and what lies
// outside; in the JSON each type's four quantities.
TEST(Check, TheDataSamplesRangesAreANote) {
  // The quantities follow from the decks: for the container ship L/B is 205 / 32 = 6.41 and B/T is
  // 32 / 10 = 3.20. The twin screw ship fits no type, so its note names the nearest one and only
  // the quantities that lie outside, each with its limits.
  const std::pair<const char*, const char*> ships[] = {
      {"container_ship.dat",
       "Fn 0.252, CP 0.663, L/B 6.41 and B/T 3.20 lie within the data sample's ranges for container ships, "
       "destroyers; cargo liners; ro-ro ships, car ferries"},
      {"single_point.dat",
       "Fn 0.156, CP 0.825, L/B 5.81 and B/T 2.97 lie within the data sample's ranges for tankers, bulk carriers"},
      {"twin_screw.dat",
       "Fn 0.591, CP 0.570, L/B 5.56 and B/T 4.50 lie within no type's ranges of the data sample; the nearest, "
       "trawlers, coasters, tugs, has Fn 0.591 (at most 0.38), B/T 4.50 (2.10 to 3.00) outside"},
  };
  for (const auto& [deck, says] : ships) {
    RunDirectory dir;
    dir.copyDeck(deck);
    const Outcome o = dir.runProgram(kCheck, "", {"--json", deck});
    const Json j = Json::parse(o.out);
    std::vector<std::string> notes;
    for (const Json& f : j["findings"])
      if (f["code"] == "sample-range") notes.push_back(f["message"]);
    // One note for each deck, even when several types hold the ship, as they do for the container
    // ship.
    ASSERT_EQ(notes.size(), 1u) << deck;
    EXPECT_EQ(notes[0], says);
    EXPECT_EQ(j["sampleRanges"].size(), 5u);
    EXPECT_EQ(j["sampleRanges"][0]["type"], "tankers, bulk carriers");
    EXPECT_EQ(j["sampleRanges"][0]["quantities"][1]["name"], "CP");
    // Of the three ships only the single point deck's lies within the ranges for tankers, the
    // first type listed.
    EXPECT_EQ(j["sampleRanges"][0]["inside"], std::string(deck) == "single_point.dat");
  }
}

TEST(Check, TextFormShowsTheFieldsAndTheFindings) {
  RunDirectory dir;
  dir.put("deck.dat", exampleWith(2, "         1                                     14.       22.        1."));
  const Outcome o = dir.runProgram(kCheck, "", {"deck.dat"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos);  // no colour off a terminal
  EXPECT_NE(o.out.find("  1-10     rho    F10.4  \"         1\"  0.0001 t/m3"), std::string::npos) << o.out;
  // F10.4 without a decimal point takes the last four digits as decimals, so a typed 1 is 1 /
  // 10000 = 0.0001.
  EXPECT_NE(o.out.find("warning implied-decimals  K2 1-10 rho \"1\" has no decimal point, so F10.4 reads it as 0.0001; 1. would be 1"),
            std::string::npos)
      << o.out;
  // The three short cards and where the ship lies against the data sample.
  EXPECT_NE(o.out.find("0 errors, 1 warning, 4 notes"), std::string::npos);
  // Numbers as the shortest decimal that reads back: a default as the
  // method's constant, in the unit as typed and as used; CA typed x 1000.
  for (const char* shown : {"99.047 kN/m2  default", "0.15 mm = 0.00015000000596046448 m  default",
                            "0.3524950860007184 x1000 = 0.0003524950860007184  estimated",
                            "CBLPP    0.66625 "})
    EXPECT_NE(o.out.find(shown), std::string::npos) << shown;
}

// A deck that differs from an inspected one only inside number fields read
// whole is inspected by reading those fields again: the same fields, spans,
// values, cards and completed deck as reading it whole. Any other change is
// left to the whole reading.
TEST(EditedDeck, IsInspectedAsTheWholeReadingWouldBeOrNotAtAll) {
  const std::string ship = fixtures::deckText("container_ship.dat");
  auto inspected = [](const std::string& text, const std::string& name) {
    MemoryFileSystem files(name, text);
    return inspectDeck(files, name);
  };
  // Comparing the bits is stricter than comparing the values: 0 and -0 count as different, and a
  // NaN equals itself when its bits do.
  auto bits = [](double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
  };
  const Inspection reference = inspected(ship, "base.dat");
  ASSERT_FALSE(reference.failure);
  // Overwrites characters in place, with card and first column counted from 1. As many characters
  // go as come, so the length of the deck and the place of every other field stay the same. The
  // last parameter lets one edit be laid over another; when empty, the container ship is the
  // start.
  auto cardWith = [&](int card, int first, const std::string& characters, std::string text = std::string()) {
    if (text.empty()) text = ship;
    std::size_t at = 0;
    for (int k = 1; k < card; ++k) at = text.find('\n', at) + 1;
    text.replace(at + static_cast<std::size_t>(first - 1), characters.size(), characters);
    return text;
  };
  struct Edit {
    const char* what;
    std::string text;
    bool edited;  // read by its changed fields alone
  };
  // The edits marked true keep to number fields and still read as a number or a blank, which takes
  // its default. The others could reach beyond one field: a comma ends a field early and shifts
  // those after it, a new IJ changes how many points are read, and a longer deck has other
  // offsets. A title is not a number field, and a letter makes the reading fail.
  const Edit edits[] = {
      {"B", cardWith(3, 21, "     33.50"), true},
      {"B and P", cardWith(6, 31, "      7.25", cardWith(3, 21, "     33.50")), true},
      {"B without a point", cardWith(3, 21, "        33"), true},
      {"rho blank: its default", cardWith(2, 1, "          "), true},
      {"a diagram point", cardWith(8, 10, "0.300"), true},
      {"a comma in B", cardWith(3, 21, "      33.5,"), false},
      {"a tab in B", cardWith(3, 21, "    \t33.50"), false},
      {"a letter in B", cardWith(3, 21, "     3X.50"), false},
      {"IJ", cardWith(7, 1, " 8"), false},
      {"the title", cardWith(1, 1, "BROD"), false},
      {"a longer deck", ship + "more\r\n", false},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    // The reference was inspected under another name, so the result must take the name given here
    // and not keep base.dat; the completed deck's file name is compared below.
    const std::optional<Inspection> edited = inspectEditedDeck(reference, ship, e.text, "v1.dat");
    // Stops the test on a mismatch, so the result is dereferenced only when there is one.
    ASSERT_EQ(edited.has_value(), e.edited);
    if (!edited) continue;
    const Inspection whole = inspected(e.text, "v1.dat");
    ASSERT_FALSE(whole.failure);
    ASSERT_EQ(edited->fields.size(), whole.fields.size());
    for (std::size_t k = 0; k < whole.fields.size(); ++k) {
      // The fields are compared by address, so both inspections must point to the same catalogue
      // entry. The characters as typed are compared as well as the value, since two spellings can
      // give one number.
      const FieldRecord &a = edited->fields[k], &b = whole.fields[k];
      EXPECT_EQ(a.field, b.field);
      EXPECT_EQ(bits(a.real), bits(b.real)) << b.field->symbol;
      EXPECT_EQ(a.text, b.text);
      EXPECT_EQ(a.span.raw, b.span.raw) << b.field->symbol;
      EXPECT_EQ(std::tie(a.span.first, a.span.last, a.span.comma, a.span.lineEnd, a.failed),
                std::tie(b.span.first, b.span.last, b.span.comma, b.span.lineEnd, b.failed));
    }
    ASSERT_EQ(edited->cards.size(), whole.cards.size());
    for (std::size_t k = 0; k < whole.cards.size(); ++k) EXPECT_EQ(edited->cards[k].rest, whole.cards[k].rest);
    const InputDeck &a = *edited->completed, &b = *whole.completed;
    EXPECT_EQ(a.deckFileName, b.deckFileName);
    // Goes through the whole catalogue, diagram points beyond IJ included, so a value left over
    // from the reference in an unused place would show too.
    for (const DeckField& f : deckCatalogue()) {
      if (f.edit == FieldEdit::Text) EXPECT_EQ(a.*f.text, b.*f.text) << f.symbol;
      else if (f.edit == FieldEdit::Integer) EXPECT_EQ(a.*f.integer, b.*f.integer) << f.symbol;
      else EXPECT_EQ(bits(realValue(a, f)), bits(realValue(b, f))) << f.symbol;
    }
  }
  // A reference that did not read through serves for nothing.
  const Inspection unreadable = inspected(cardWith(3, 21, "     3X.50"), "bad.dat");
  ASSERT_TRUE(unreadable.failure);
  // The new text is the sound ship deck, so only the failed reference can be the reason for the
  // refusal.
  EXPECT_FALSE(inspectEditedDeck(unreadable, cardWith(3, 21, "     3X.50"), ship, "v1.dat"));
}

}  // namespace
}  // namespace zevivad
