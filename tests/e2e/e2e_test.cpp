// End-to-end runs of the real program in a temporary directory: whole
// output files compared with expected files, and the ends of a run with
// their exit status, console texts, failure reports and file states.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/fixtures/program_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBinary = ZEVIVAD_BINARY;
const fs::path kData = ZEVIVAD_E2E_DATA;

using zevivad::fixtures::Outcome;
using zevivad::fixtures::readFile;
using zevivad::fixtures::writeFile;

// The run directory of the program under test.
class RunDirectory : public zevivad::fixtures::RunDirectory {
 public:
  Outcome run(const std::string& input, const std::vector<std::string>& arguments = {}) const {
    return runProgram(kBinary, input, arguments);
  }
  Outcome runAsOrdinaryUser(const std::string& input) const {
    return zevivad::fixtures::RunDirectory::runAsOrdinaryUser(kBinary, input);
  }
};

// The lines of a file of CR LF lines.
std::vector<std::string> linesOf(const std::string& text) {
  EXPECT_TRUE(text.empty() || text.ends_with("\r\n")) << "a line without CR LF";
  return zevivad::fixtures::splitLines(text, "\r\n");
}

// The layout rules of the report that hold for every deck.
void checkReportLayout(const std::string& report, int IJ, int speeds) {
  auto lines = linesOf(report);
  ASSERT_EQ(lines.size(),
            static_cast<std::size_t>(52 + (IJ == 1 ? 0 : IJ) + (14 + 6 + speeds + 3 + 5 + speeds) + (14 + 6 + speeds)));
  std::vector<std::size_t> pages;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "1") pages.push_back(i);
    EXPECT_NE(lines[i].find('\n'), 0u);
    bool header = lines[i].rfind("     Identifikacija", 0) == 0 || lines[i].rfind("     Ulazni podaci", 0) == 0;
    if (header) {
      EXPECT_EQ(lines[i].size(), 66u) << i;
    } else if (!lines[i].empty()) {
      EXPECT_NE(lines[i].back(), ' ') << "trailing blank in line " << i + 1;
    }
  }
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0], 0u);
  EXPECT_EQ(pages[1], static_cast<std::size_t>(52 + (IJ == 1 ? 0 : IJ)));
  for (std::size_t p : pages) EXPECT_EQ(lines[p + 6].size(), 75u);
  // Every table row and label line of pages 2 and 3 is 75 characters long.
  for (std::size_t i = pages[1] + 14; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i] == "1" || (i >= pages[2] && i < pages[2] + 14)) continue;
    bool title = lines[i].find("K O ") != std::string::npos || lines[i].find("P R O G") != std::string::npos ||
                 lines[i].find("---") != std::string::npos;
    if (!title) {
      EXPECT_EQ(lines[i].size(), 75u) << "line " << i + 1 << ": " << lines[i];
    }
  }
  // The open-water table's label line is 60 characters.
  EXPECT_EQ(lines[51].size(), 60u);
}

struct Expected {
  const char* deck;
  int IJ;
  int speeds;
};

void PrintTo(const Expected& e, std::ostream* os) { *os << e.deck; }

class WholeRun : public ::testing::TestWithParam<Expected> {};

TEST_P(WholeRun, ReportAndScratchFileAreTheExpectedFiles) {
  const Expected& e = GetParam();
  RunDirectory dir;
  dir.copyDeck(e.deck);
  dir.put("ZEVIVAD.PRT", std::string(100000, '#'));  // an earlier, longer report
  Outcome o = dir.run(std::string(e.deck) + "\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "Datoteka: Stop - Program terminated.\r\n");
  EXPECT_EQ(o.err, "");
  const std::string stem = fs::path(e.deck).stem().string();
  const std::string report = dir.get("ZEVIVAD.PRT");
  EXPECT_EQ(report, readFile(kData / "expected" / (stem + ".PRT")));
  EXPECT_EQ(dir.get("ZEVIVAD.TMP"), readFile(kData / "expected" / (stem + ".TMP")));
  checkReportLayout(report, e.IJ, e.speeds);
  EXPECT_EQ(dir.get("ZEVIVAD.TMP").size(), static_cast<std::size_t>(e.speeds * 9 * 77));
}

// The container ship's speeds, read from its expected scratch file: the
// numbers make physical sense.
TEST(Ships, ContainerShipPowersAndRevolutionsMakeSense) {
  std::istringstream scratch(readFile(kData / "expected" / "container_ship.TMP"));
  std::vector<std::vector<double>> records;
  for (std::vector<double> r(27); scratch >> r[0];) {
    for (int k = 1; k < 27; ++k) scratch >> r[static_cast<std::size_t>(k)];
    records.push_back(r);
  }
  ASSERT_EQ(records.size(), 9u);
  enum { V = 0, CT = 9, w = 10, J = 12, etaD = 18, PE = 20, N = 21, PD = 22, kn = 23, kp = 25 };
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    EXPECT_GT(r[PD], r[PE]) << r[V];  // the propulsive efficiency is below 1
    EXPECT_GT(r[etaD], 0.5);
    EXPECT_LT(r[etaD], 0.8);
    EXPECT_GT(r[N], 60.0);  // a 6 m propeller: 60 to 200 1/min
    EXPECT_LT(r[N], 200.0);
    EXPECT_GT(r[w], 0.2);  // a single screw's wake
    EXPECT_LT(r[w], 0.45);
    EXPECT_GE(r[kp], r[kn]);
    if (i > 0) {
      EXPECT_GT(r[PE], records[i - 1][PE]);
      EXPECT_GT(r[N], records[i - 1][N]);
      // The heavier the thrust loading (CT over (1 - w)², t being the
      // same), the lower the advance ratio.
      auto loading = [](const std::vector<double>& x) { return x[CT] / ((1 - x[w]) * (1 - x[w])); };
      if (loading(r) > loading(records[i - 1])) {
        EXPECT_LE(r[J], records[i - 1][J]) << r[V];
      } else {
        EXPECT_GE(r[J], records[i - 1][J]) << r[V];
      }
    }
  }
  EXPECT_NEAR(records.back()[PE] / 1000.0, 16.6, 0.1);  // MW at 22 knots
}

// The smaller container ship (0.9 LWL, 0.92 B, pitch 4 m) is there for its
// scratch file: with the C library's functions, one of them not correctly
// rounded, the last digit of a value on its third line differs.
INSTANTIATE_TEST_SUITE_P(Decks, WholeRun,
                         ::testing::Values(Expected{"container_ship.dat", 9, 9}, Expected{"twin_screw.dat", 11, 9},
                                           Expected{"single_point.dat", 1, 7},
                                           Expected{"smaller_container_ship.dat", 9, 9}),
                         [](const auto& info) { return fs::path(info.param.deck).stem().string(); });

const std::string kEarlierReport = "an earlier report\r\n";
const std::string kClosing = "Stop - Program terminated.\r\n";
const std::string kEarlierScratch = "earlier speed results\r\n";

// A deck of the example ship with some of its cards replaced.
std::string exampleWith(const std::vector<std::pair<int, std::string>>& cards) {
  std::string deck = readFile(kData / "decks" / "container_ship.dat");
  for (const auto& [card, text] : cards) {
    std::size_t begin = 0;
    for (int i = 1; i < card; ++i) begin = deck.find('\n', begin) + 1;
    std::size_t end = deck.find("\r\n", begin);
    deck.replace(begin, end - begin, text);
  }
  return deck;
}

std::string exampleWith(int card, const std::string& text) { return exampleWith({{card, text}}); }

struct FailureRun {
  const char* what;
  std::vector<std::pair<int, std::string>> cards;  // the example's cards replaced
  int status;
  std::string err;
  // What the files hold after it: the earlier scratch file (-1) or the
  // records of so many speeds; the earlier report (nullptr) or page 1 up to
  // a line it holds, and whether page 1 ends with that line.
  int scratchSpeeds;
  const char* reportHolds;
  bool reportEndsThere;
  std::string firstSpeed = "       14.000000000000000";  // the first record's speed, as written
  // The console: the prompt alone for a failure, the message and the
  // closing line for a deck the program refuses.
  std::string out = "Datoteka: ";
};

void PrintTo(const FailureRun& f, std::ostream* os) { *os << f.what; }

class FailingDeck : public ::testing::TestWithParam<FailureRun> {};

TEST_P(FailingDeck, EndsWithItsReportAndLeavesTheFilesWhereItStopped) {
  const FailureRun& f = GetParam();
  RunDirectory dir;
  // An earlier scratch file longer than the records of any of these runs.
  const std::string earlierScratch = kEarlierScratch + std::string(10000, '#');
  dir.put("deck.dat", exampleWith(f.cards));
  dir.put("ZEVIVAD.PRT", kEarlierReport);
  dir.put("ZEVIVAD.TMP", earlierScratch);
  Outcome o = dir.run("deck.dat\n");
  EXPECT_EQ(o.status, f.status);
  EXPECT_EQ(o.err, f.err);
  EXPECT_EQ(o.out, f.out);
  const std::string scratch = dir.get("ZEVIVAD.TMP");
  if (f.scratchSpeeds < 0) {
    EXPECT_EQ(scratch, earlierScratch);
  } else {
    EXPECT_EQ(scratch.size(), static_cast<std::size_t>(f.scratchSpeeds) * 9u * 77u);
    EXPECT_EQ(scratch.substr(0, 25), f.firstSpeed) << "this run's first record";
  }
  const std::string report = dir.get("ZEVIVAD.PRT");
  if (f.reportHolds == nullptr) {
    EXPECT_EQ(report, kEarlierReport);
  } else {
    EXPECT_EQ(report.rfind("1\r\n", 0), 0u);
    EXPECT_NE(report.find(f.reportHolds), std::string::npos);
    EXPECT_EQ(report.find("str. 2"), std::string::npos);
    if (f.reportEndsThere) {
      EXPECT_TRUE(report.ends_with(f.reportHolds)) << report.substr(report.size() - 80);
    }
  }
}

const char* kMath = "\r\nrun-time error ";
const std::string kDivideByZero = std::string(kMath) + "M6103: MATH\r\n- floating-point error: divide by 0\r\n";
const std::string kInvalid = std::string(kMath) + "M6101: MATH\r\n- floating-point error: invalid\r\n";
const std::string kZeroFirstAdvanceRatio = " 9 0.000 0.200 0.300 0.400 0.500 0.600 0.700 0.800 0.850";

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingDeck,
    ::testing::Values(
        FailureRun{"ZeroAdvanceRatio", {{7, kZeroFirstAdvanceRatio}}, 131, kDivideByZero, -1, nullptr, false},
        // ... and zero thrust there: 0/0.
        FailureRun{"ZeroAdvanceRatioWithZeroThrust",
                   {{7, kZeroFirstAdvanceRatio}, {8, "   0.000 0.275 0.242 0.212 0.176 0.137 0.095 0.052 0.032"}},
                   129,
                   kInvalid,
                   -1,
                   nullptr,
                   false},
        // Page 1 is being written when the last point's torque divides.
        FailureRun{"ZeroTorque",
                   {{9, "   0.375 0.351 0.325 0.297 0.264 0.231 0.195 0.162 0.000"}},
                   131,
                   kDivideByZero,
                   9,
                   "   10xKQpr\r\n",
                   false},
        FailureRun{"FirstSpeedZero",
                   {{2, "     1.025                                       0.       22.        1."}},
                   1,
                   std::string(kMath) + "M6202: MATH\r\n- log10: SING error\r\n",
                   -1,
                   nullptr,
                   false},
        // The second speed, 10^150 knots, overflows the cavitation correction:
        // the first speed's records are written out at the fault.
        FailureRun{"FaultDuringTheSpeedLoop",
                   {{2, "     1.025" + std::string(30, ' ') + "       10.   1.E+151   1.E+150"}},
                   1,
                   std::string(kMath) + "M6203: MATH\r\n- pow: OVERFLOW error\r\n",
                   1,
                   nullptr,
                   false,
                   "       10.000000000000000"},
        FailureRun{"ZeroBreadth",
                   {{3, "      200.      205.        0.       10.       10.       97.    42640."}},
                   131,
                   kDivideByZero,
                   -1,
                   nullptr,
                   false},
        FailureRun{"CentreOfBuoyancyFarForward",
                   {{3, "      200.      205.       32.       10.       10.      180.    42640."}},
                   1,
                   std::string(kMath) + "M6201: MATH\r\n- pow: DOMAIN error\r\n",
                   -1,
                   nullptr,
                   false},
        FailureRun{"RealFieldWithALetter",
                   {{3, "      200.      2O5.       32.       10.       10.       97.    42640."}},
                   1,
                   std::string(kMath) + "F6103: READ(deck.dat)\r\n- invalid character in a real field\r\n",
                   -1,
                   nullptr,
                   false},
        // Page 1 up to the propeller's title; the line with the number is not
        // written.
        FailureRun{"NumberOfPropellersBeyondThirtyTwoBits",
                   {{6, " 3.E9   4.        6.       3.3       4.8      0.75"}},
                   129,
                   kInvalid,
                   9,
                   "     VIJAK\r\n",
                   true},
        // Decks the program refuses with a console message and exit status
        // 0: the earlier files are left byte for byte.
        FailureRun{"NoDiagramPoint", {{7, " 0"}}, 0, "", -1, nullptr, false, "",
                   "Datoteka: GRESKA NA KARTICI K7 : IJ < 1\r\n" + kClosing},
        FailureRun{"FourteenDiagramPoints", {{7, "14"}}, 0, "", -1, nullptr, false, "",
                   "Datoteka: GRESKA NA KARTICI K7 : IJ > 13\r\n" + kClosing},
        FailureRun{"DiagramThatCannotBeFitted",
                   {{7, " 9 0.500 0.200 0.300 0.400 0.500 0.600 0.700 0.800 0.500"}},
                   0, "", -1, nullptr, false, "",
                   "Datoteka: GRESKA U OPISU KT-KQ-JO DIJAGRAMA\r\n" + kClosing}),
    [](const auto& info) { return std::string(info.param.what); });

// A fault far into a long range ends the run at its own speed: the scratch
// file holds the records of the speeds before it, exactly those a range
// ending just before it writes.
TEST(FailingDeck, FaultInALongRangeKeepsExactlyTheSpeedsBeforeIt) {
  const struct {
    const char* what;
    double first, step;  // knots
    const char* range;   // card K2 from V1 on, 1900 or 1500 speeds
    int status;
    std::string err;
  } cases[] = {
      // The basic operations overflow from somewhere between 10^57 and
      // 10^58 knots on.
      {"overflow", 10.0, 1e55, "       10.   1.9E+58    1.E+55", 132,
       std::string(kMath) + "M6104: MATH\r\n- floating-point error: overflow\r\n"},
      // The second speed overflows a power in the cavitation correction.
      {"pow", 10.0, 1e145, "       10.  1.5E+148   1.E+145", 1,
       std::string(kMath) + "M6203: MATH\r\n- pow: OVERFLOW error\r\n"},
  };
  const std::string k2 = "     1.025" + std::string(30, ' ');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunDirectory dir;
    dir.put("deck.dat", exampleWith(2, k2 + c.range));
    dir.put("ZEVIVAD.PRT", kEarlierReport);
    Outcome o = dir.run("deck.dat\n");
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(dir.get("ZEVIVAD.PRT"), kEarlierReport);
    const std::string scratch = dir.get("ZEVIVAD.TMP");
    ASSERT_EQ(scratch.size() % (9 * 77), 0u);
    const std::size_t speeds = scratch.size() / (9 * 77);
    ASSERT_GE(speeds, 1u);

    // The same speeds up to half a step before the one that faulted.
    char last[16];
    std::snprintf(last, sizeof last, "%10.4E", c.first + (static_cast<double>(speeds) - 0.5) * c.step);
    std::string shorter = std::string(c.range).replace(10, 10, last);
    RunDirectory before;
    before.put("deck.dat", exampleWith(2, k2 + shorter));
    Outcome b = before.run("deck.dat\n");
    EXPECT_EQ(b.status, 0) << shorter;
    EXPECT_EQ(before.get("ZEVIVAD.TMP"), scratch) << shorter;
  }
}

TEST(Dialogue, DeckNameFromTheCommandLineAndTheRepeatedQuestion) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  Outcome o = dir.run("   \n", {"container_ship.dat"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "Datoteka: Stop - Program terminated.\r\n");
  EXPECT_NE(dir.get("ZEVIVAD.PRT").find("Ulazni podaci prema datoteci : " + std::string(30, ' ') + "\r\n"),
            std::string::npos);

  o = dir.run("\n\ncontainer_ship.dat\n");
  EXPECT_EQ(o.status, 0);
  const std::string question = "File name missing or blank - please enter file name\r\nUNIT 1? ";
  EXPECT_EQ(o.out, "Datoteka: " + question + question + "Stop - Program terminated.\r\n");

  o = dir.run("\n");  // the console input ends while the name is asked for
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "\r\nrun-time error F6501: READ(stdin)\r\n- end of file\r\n");
}

TEST(Dialogue, TypedNameIsThirtyColumnsTrimmedAndPrintedAsTyped) {
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  Outcome o = dir.run("   container_ship.dat\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(dir.get("ZEVIVAD.PRT").find(": " + std::string("   container_ship.dat") + std::string(9, ' ') + "\r\n"),
            std::string::npos);

  const std::string thirty = "a_deck_named_with_thirty_chars";
  ASSERT_EQ(thirty.size(), 30u);
  dir.put(thirty, readFile(kData / "decks" / "container_ship.dat"));
  o = dir.run(thirty + ".and_more_that_is_cut_off\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(dir.get("ZEVIVAD.PRT").find(": " + thirty + "\r\n"), std::string::npos);
}

TEST(Dialogue, DeckEndingBeforeTheLastCard) {
  RunDirectory dir;
  std::string deck = readFile(kData / "decks" / "container_ship.dat");
  deck.resize(deck.rfind("   0.375"));  // K9 missing
  dir.put("deck.dat", deck);
  dir.put("ZEVIVAD.PRT", kEarlierReport);
  Outcome o = dir.run("deck.dat\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "\r\nrun-time error F6501: READ(deck.dat)\r\n- end of file\r\n");
  EXPECT_EQ(o.out, "Datoteka: ");
  EXPECT_EQ(dir.get("ZEVIVAD.PRT"), kEarlierReport);
}

// A deck that is the directory's scratch file or report, by its name or
// through a link, is never written over: the run ends before either file
// is opened, and the deck is as it was.
TEST(Dialogue, DeckThatIsAnOutputFileIsNeverWrittenOver) {
  const std::string deck = readFile(kData / "decks" / "container_ship.dat");
  for (const char* output : {"ZEVIVAD.TMP", "ZEVIVAD.PRT"}) {
    for (bool linked : {false, true}) {
      RunDirectory dir;
      dir.put(output, deck);
      const std::string typed = linked ? "ship.dat" : output;
      if (linked) fs::create_symlink(output, dir / "ship.dat");
      Outcome o = dir.run(typed + "\n");
      EXPECT_EQ(o.status, 1) << output << linked;
      EXPECT_EQ(o.err, std::string("\r\nrun-time error F6417: OPEN(") + output +
                           ")\r\n- file is the deck being read, which is never written over\r\n");
      EXPECT_EQ(o.out, "Datoteka: ");
      EXPECT_EQ(dir.get(output), deck);
      EXPECT_EQ(dir.has("ZEVIVAD.TMP") + dir.has("ZEVIVAD.PRT"), 1) << "no other file made";
    }
  }
}

TEST(Dialogue, MissingDeckCreatesNoOutputFile) {
  RunDirectory dir;
  Outcome o = dir.run("nothere.dat\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "\r\nrun-time error F6416: OPEN(nothere.dat)\r\n- file not found\r\n");
  EXPECT_EQ(o.out, "Datoteka: ");
  EXPECT_FALSE(dir.has("ZEVIVAD.TMP"));
  EXPECT_FALSE(dir.has("ZEVIVAD.PRT"));

  fs::create_directory(dir / "decks");
  o = dir.run("decks\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "\r\nrun-time error F6414: OPEN(decks)\r\n- file cannot be opened (access denied)\r\n");
}

// What stands where the program looks for its files, and what each file
// must hold afterwards.
enum class Before { Earlier, Missing };
enum class After { Earlier, Missing, Untouched, ThisRunsRecords };

struct FileFault {
  const char* what;
  void (*arrange)(const RunDirectory& dir);
  Before scratchBefore, reportBefore;
  std::string err;
  After scratchAfter, reportAfter;
  bool needsPermissions;  // run as an ordinary user when the tests run as root
};

void PrintTo(const FileFault& f, std::ostream* os) { *os << f.what; }

class FileFaults : public ::testing::TestWithParam<FileFault> {};

TEST_P(FileFaults, EndWithTheirReportAndLeaveTheOtherFileAsItShouldBe) {
  const FileFault& f = GetParam();
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  RunDirectory dir;
  dir.copyDeck("container_ship.dat");
  if (f.scratchBefore == Before::Earlier) dir.put("ZEVIVAD.TMP", kEarlierScratch);
  if (f.reportBefore == Before::Earlier) dir.put("ZEVIVAD.PRT", kEarlierReport);
  f.arrange(dir);
  // Root ignores file permissions: such a case runs as an ordinary user.
  const bool asOrdinaryUser = f.needsPermissions && geteuid() == 0;
  Outcome o = asOrdinaryUser ? dir.runAsOrdinaryUser("container_ship.dat\n") : dir.run("container_ship.dat\n");
  if (asOrdinaryUser && o.status == 126) GTEST_SKIP() << "cannot run as an ordinary user here";
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, f.err);
  EXPECT_EQ(o.out, "Datoteka: ");  // no closing line
  auto check = [&](const char* name, After after, const std::string& earlier) {
    switch (after) {
      case After::Earlier:
        EXPECT_EQ(dir.get(name), earlier) << name;
        break;
      case After::Missing:
        EXPECT_FALSE(dir.has(name)) << name;
        break;
      case After::Untouched:
        break;  // the fault itself stands there
      case After::ThisRunsRecords:
        EXPECT_EQ(dir.get(name), readFile(kData / "expected" / "container_ship.TMP")) << name;
        break;
    }
  };
  check("ZEVIVAD.TMP", f.scratchAfter, kEarlierScratch);
  check("ZEVIVAD.PRT", f.reportAfter, kEarlierReport);
}

const std::string kCannotOpen = "\r\n- file cannot be opened (access denied)\r\n";
const std::string kNotFound = "\r\n- file not found\r\n";
const std::string kWriteError = "\r\n- write error (disk full or device failure)\r\n";
const std::string kReportStart = "\r\nrun-time error ";

INSTANTIATE_TEST_SUITE_P(
    Files, FileFaults,
    ::testing::Values(
        FileFault{"DeckIsADirectory",
                  [](const RunDirectory& d) {
                    fs::remove(d / "container_ship.dat");
                    fs::create_directory(d / "container_ship.dat");
                  },
                  Before::Earlier, Before::Missing, kReportStart + "F6414: OPEN(container_ship.dat)" + kCannotOpen,
                  After::Earlier, After::Missing, false},
        FileFault{"ScratchFileIsADirectory", [](const RunDirectory& d) { fs::create_directory(d / "ZEVIVAD.TMP"); },
                  Before::Missing, Before::Earlier, kReportStart + "F6414: OPEN(ZEVIVAD.TMP)" + kCannotOpen,
                  After::Untouched, After::Earlier, false},
        FileFault{"ScratchFileIsADirectoryAndNoReportYet",
                  [](const RunDirectory& d) { fs::create_directory(d / "ZEVIVAD.TMP"); }, Before::Missing,
                  Before::Missing, kReportStart + "F6414: OPEN(ZEVIVAD.TMP)" + kCannotOpen, After::Untouched,
                  After::Missing, false},
        FileFault{"ReportFileIsADirectory", [](const RunDirectory& d) { fs::create_directory(d / "ZEVIVAD.PRT"); },
                  Before::Earlier, Before::Missing, kReportStart + "F6414: OPEN(ZEVIVAD.PRT)" + kCannotOpen,
                  After::Earlier, After::Untouched, false},
        FileFault{"ReportFileInAMissingDirectory",
                  [](const RunDirectory& d) { fs::create_symlink("no/such/directory/ZEVIVAD.PRT", d / "ZEVIVAD.PRT"); },
                  Before::Earlier, Before::Missing, kReportStart + "F6416: OPEN(ZEVIVAD.PRT)" + kNotFound,
                  After::Earlier, After::Untouched, false},
        // Records are buffered; they are written out when the speed loop
        // ends, so the failure comes before the report file is touched.
        FileFault{"ScratchFileOnAFullDisk",
                  [](const RunDirectory& d) { fs::create_symlink("/dev/full", d / "ZEVIVAD.TMP"); }, Before::Missing,
                  Before::Earlier, kReportStart + "F6503: WRITE(ZEVIVAD.TMP)" + kWriteError, After::Untouched,
                  After::Earlier, false},
        FileFault{"ReportFileOnAFullDisk",
                  [](const RunDirectory& d) { fs::create_symlink("/dev/full", d / "ZEVIVAD.PRT"); }, Before::Earlier,
                  Before::Missing, kReportStart + "F6503: WRITE(ZEVIVAD.PRT)" + kWriteError, After::ThisRunsRecords,
                  After::Untouched, false},
        FileFault{"ReadOnlyDirectory",
                  [](const RunDirectory& d) { fs::permissions(d / "", fs::perms::owner_read | fs::perms::owner_exec); },
                  Before::Missing, Before::Missing, kReportStart + "F6414: OPEN(ZEVIVAD.TMP)" + kCannotOpen,
                  After::Missing, After::Missing, true},
        FileFault{"ReadOnlyEarlierReport",
                  [](const RunDirectory& d) { fs::permissions(d / "ZEVIVAD.PRT", fs::perms::owner_read); },
                  Before::Earlier, Before::Earlier, kReportStart + "F6414: OPEN(ZEVIVAD.PRT)" + kCannotOpen,
                  After::Earlier, After::Earlier, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Ships, TwinScrewWithoutAftDraughtRuns) {
  RunDirectory dir;
  std::string deck = readFile(kData / "decks" / "twin_screw.dat");
  // TA = 0: no twin-screw formula divides by it.
  std::size_t k3 = deck.find("\r\n") + 2;
  k3 = deck.find("\r\n", k3) + 2;
  deck.replace(k3 + 40, 10, "        0.");
  dir.put("deck.dat", deck);
  Outcome o = dir.run("deck.dat\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Datoteka: Stop - Program terminated.\r\n");
}

}  // namespace

namespace {

// zevivad started in dir with the deck name as its reply, not waited for.
pid_t startRun(const fs::path& dir, const std::string& deck) {
  const fs::path in = dir / (deck + ".reply");
  {
    std::ofstream reply(in);
    reply << deck << "\n";
  }
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int i = open(in.c_str(), O_RDONLY), o = open("/dev/null", O_WRONLY);
    dup2(i, 0);
    dup2(o, 1);
    execl(kBinary.c_str(), kBinary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

}  // namespace

// Two runs in one directory: the second, started while the first runs,
// waits for it and then writes its own files whole, as it writes them alone.
TEST(Concurrency, TwoRunsInOneDirectoryDoNotMixTheirFiles) {
  const std::string longDeck = exampleWith(2, "     1.025" + std::string(30, ' ') + "        5.   24.9960    0.0040");
  RunDirectory alone;
  alone.put("long.dat", longDeck);
  alone.copyDeck("container_ship.dat");
  ASSERT_EQ(alone.run("container_ship.dat\n").status, 0);
  const std::string shortReport = alone.get("ZEVIVAD.PRT"), shortScratch = alone.get("ZEVIVAD.TMP");
  for (int trial = 0; trial < 100; ++trial) {
    RunDirectory dir;
    dir.put("long.dat", longDeck);
    dir.copyDeck("container_ship.dat");
    const pid_t first = startRun(dir.path(), "long.dat");
    // Until the first run has its files.
    for (int k = 0; k < 1000 && !(dir.has("ZEVIVAD.TMP") && dir.has("ZEVIVAD.PRT")); ++k) usleep(200);
    const pid_t second = startRun(dir.path(), "container_ship.dat");
    int firstStatus = 0, secondStatus = 0;
    waitpid(first, &firstStatus, 0);
    waitpid(second, &secondStatus, 0);
    ASSERT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << trial;
    ASSERT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << trial;
    ASSERT_EQ(dir.get("ZEVIVAD.TMP"), shortScratch) << trial;
    ASSERT_EQ(dir.get("ZEVIVAD.PRT"), shortReport) << trial;
  }
}
