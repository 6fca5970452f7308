// The run sequence on an in-memory machine: the dialogue, the ends of a run
// and what the two output files hold after each.

#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "files/memory_platform.h"

namespace zevivad {
namespace {

// Nine cards, one per line, the base for nearly every test here. The tests count on card 2 running
// from 14 to 16 in steps of 1, three speeds, and on card 7 giving nine points, with their values
// on cards 8 and 9. Changing either number changes the expected file sizes.
const std::string kDeck =
    "SHIP                          CASE                                   4\n"
    "     1.025                                     14.       16.        1.\n"
    "      200.      205.       32.       10.       10.       97.    42640.\n"
    "     313.6       16.       20.     4920.        4.                 10.\n"
    "       50.       0.5       40.       0.4                            2.     0.006\n"
    "   1.   4.        6.       3.3       4.8      0.75\n"
    " 9 0.100 0.200 0.300 0.400 0.500 0.600 0.700 0.800 0.850\n"
    "   0.303 0.275 0.242 0.212 0.176 0.137 0.095 0.052 0.032\n"
    "   0.375 0.351 0.325 0.297 0.264 0.231 0.195 0.162 0.142\n";

// Card K2 from its seven values, each right-justified in ten columns.
std::string K2(const char* rho, const char* V1, const char* V2, const char* dV) {
  // Seven columns of ten make 70 characters plus the terminator. The format pads a short value but
  // does not cut a long one, so a value over ten characters would push the later ones out of their
  // columns.
  char card[81];
  std::snprintf(card, sizeof card, "%10s%10s%10s%10s%10s%10s%10s", rho, "", "", "", V1, V2, dV);
  return card;
}

// Replaces card n (1-based) of the deck.
std::string withCard(std::string deck, int n, const std::string& card) {
  // The loop steps past n - 1 line ends, so n = 1 leaves begin at 0. The line end itself is kept,
  // and the new card may be shorter or longer than the old. n must be a card the deck has.
  std::size_t begin = 0;
  for (int i = 1; i < n; ++i) begin = deck.find('\n', begin) + 1;
  std::size_t end = deck.find('\n', begin);
  return deck.replace(begin, end - begin, card);
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
  RunEnd end;
};

// The files outlast run(), so a test can plant a deck or an earlier output first and look at what
// is left afterwards.
struct Machine {
  MemoryFileSystem files;
  std::vector<std::string> arguments;

  // The typed text is the whole of standard input: once it is used up, the program meets end of
  // input. The two output streams are captured apart, so a test can tell a message from a run-time
  // error.
  Outcome run(const std::string& typed) {
    StringSource in(typed);
    StringSink out, err;
    Platform platform{in, out, err, files, arguments};
    RunEnd end;
    int status = runProgram(platform, &end);
    return {status, out.text, err.text, end};
  }
  // Asks without adding anything, whereas content() below makes an empty entry for a name not yet
  // there. Use has() to show that a file was never made.
  bool has(const std::string& name) const { return files.files.count(name) != 0; }
  const std::string& content(const std::string& name) { return files.files[name].content; }
};

constexpr const char* kClosing = "Stop - Program terminated.\r\n";

TEST(RunSequence, NormalRunWritesBothFilesAndTheClosingLine) {
  Machine m;
  m.files.files["deck.dat"].content = kDeck;
  Outcome o = m.run("deck.dat\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, std::string("Datoteka: ") + kClosing);
  EXPECT_EQ(o.err, "");
  // Three speeds of nine 75-character lines.
  const std::string& tmp = m.content("ZEVIVAD.TMP");
  // Each line is 75 characters plus CR and LF, hence 77; the whole is 2079 bytes.
  EXPECT_EQ(tmp.size(), 3u * 9u * 77u);
  const std::string& prt = m.content("ZEVIVAD.PRT");
  EXPECT_EQ(prt.substr(0, 3), "1\r\n");
  // The name is padded to the 30 columns of the reply: 8 characters and 22 blanks.
  EXPECT_NE(prt.find("     Ulazni podaci prema datoteci : deck.dat" + std::string(22, ' ') + "\r\n"),
            std::string::npos);
  EXPECT_EQ(prt.substr(prt.size() - 2), "\r\n");
}

TEST(RunSequence, BlankReplyTakesTheCommandLineArgument) {
  Machine m;
  m.files.files["deck.dat"].content = kDeck;
  m.arguments = {"deck.dat"};
  Outcome o = m.run("     \n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, std::string("Datoteka: ") + kClosing);
  // The header shows the name as typed: blanks.
  EXPECT_NE(m.content("ZEVIVAD.PRT").find("Ulazni podaci prema datoteci : " + std::string(30, ' ') + "\r\n"),
            std::string::npos);
}

TEST(RunSequence, EndOfInputAtThePromptCountsAsBlank) {
  Machine m;
  m.files.files["deck.dat"].content = kDeck;
  m.arguments = {"deck.dat"};
  // No line at all is typed here, not even an empty one; the argument still supplies the name.
  Outcome o = m.run("");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, std::string("Datoteka: ") + kClosing);
}

TEST(RunSequence, BlankReplyWithoutArgumentAsksUntilANameIsTyped) {
  Machine m;
  m.files.files["deck.dat"].content = kDeck;
  // The empty line and the line of blanks each bring the question once, and the third reply is
  // accepted with its blanks trimmed, so the question appears exactly twice.
  Outcome o = m.run("\n   \n  deck.dat  \n");
  EXPECT_EQ(o.status, 0);
  const std::string question = "File name missing or blank - please enter file name\r\nUNIT 1? ";
  EXPECT_EQ(o.out, "Datoteka: " + question + question + kClosing);
}

TEST(RunSequence, EndOfInputWhileAskingIsAReadFailure) {
  Machine m;
  // The first empty line answers the prompt, the second the question. The next read finds the end
  // of input, which at this point is an error and no longer a blank reply.
  Outcome o = m.run("\n\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "\r\nrun-time error F6501: READ(stdin)\r\n- end of file\r\n");
  EXPECT_EQ(o.out.find("Stop"), std::string::npos);
}

TEST(RunSequence, ReplyIsThirtyColumnsAndTrimmedButPrintedAsTyped) {
  Machine m;
  const std::string name = "a-deck-name-of-exactly-30-char";  // 30 characters
  m.files.files[name].content = kDeck;
  // Only the first 30 characters name the file; the rest of the line is dropped, or the deck would
  // not be found.
  Outcome o = m.run(name + "-and-more.dat\n");
  EXPECT_EQ(o.status, 0);

  Machine leading;
  leading.files.files["deck.dat"].content = kDeck;
  o = leading.run("  deck.dat\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(leading.content("ZEVIVAD.PRT").find(": " + std::string("  deck.dat") + std::string(20, ' ') + "\r\n"),
            std::string::npos);
}

TEST(RunSequence, ArgumentIsUsedAsGivenUpToEightyCharacters) {
  Machine m;
  // Unlike a typed reply, an argument keeps its leading blank.
  m.files.files[" spaced.dat"].content = kDeck;
  m.arguments = {" spaced.dat"};
  EXPECT_EQ(m.run("\n").status, 0);

  Machine cut;
  cut.files.files[std::string(80, 'd')].content = kDeck;
  // Of the 85 characters, the first 80 are the name that is opened.
  cut.arguments = {std::string(85, 'd')};
  EXPECT_EQ(cut.run("\n").status, 0);
}

TEST(RunSequence, DeckThatCannotBeOpened) {
  Machine missing;
  Outcome o = missing.run("nothere.dat\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "\r\nrun-time error F6416: OPEN(nothere.dat)\r\n- file not found\r\n");
  EXPECT_EQ(o.out, "Datoteka: ");  // no closing line
  // The deck is opened before either output file is made, so a wrong name leaves nothing behind.
  EXPECT_FALSE(missing.has("ZEVIVAD.TMP"));
  EXPECT_FALSE(missing.has("ZEVIVAD.PRT"));

  Machine directory;
  directory.files.files["decks"].isDirectory = true;
  o = directory.run("decks\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "\r\nrun-time error F6414: OPEN(decks)\r\n- file cannot be opened (access denied)\r\n");
}

TEST(RunSequence, DeckThatCannotBeReadOrIsRefused) {
  Machine unreadable;
  unreadable.files.files["deck.dat"].content = kDeck;
  // This deck opens and fails only when read, so the error names READ; the denied one below
  // already fails at OPEN.
  unreadable.files.files["deck.dat"].failReads = true;
  Outcome o = unreadable.run("deck.dat\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "\r\nrun-time error F6502: READ(deck.dat)\r\n- read error\r\n");

  Machine denied;
  denied.files.files["deck.dat"].content = kDeck;
  denied.files.files["deck.dat"].accessDenied = true;
  o = denied.run("deck.dat\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "\r\nrun-time error F6414: OPEN(deck.dat)\r\n- file cannot be opened (access denied)\r\n");
  EXPECT_FALSE(denied.has("ZEVIVAD.TMP"));
}

TEST(RunSequence, SpeedRangeThatNeverEndsIsRefused) {
  // 1.E-20 is above zero, but added to 14 in double precision it leaves 14 unchanged, so the range
  // would never end. It gets the same message as a step of zero or below.
  for (const char* dV : {"0.", "-1.", "1.E-20"}) {
    Machine m;
    m.files.files["deck.dat"].content = withCard(kDeck, 2, K2("1.025", "14.", "16.", dV));
    m.files.files["ZEVIVAD.TMP"].content = "earlier scratch\r\n";
    Outcome o = m.run("deck.dat\n");
    // A refused deck is an ordinary end: status 0, the message on standard output and the closing
    // line after it.
    EXPECT_EQ(o.status, 0) << dV;
    EXPECT_EQ(o.out, std::string("Datoteka: GRESKA NA KARTICI K2 : DV <= 0\r\n") + kClosing) << dV;
    EXPECT_EQ(m.content("ZEVIVAD.TMP"), "earlier scratch\r\n");
    EXPECT_EQ(m.content("ZEVIVAD.PRT"), "");
  }
  // A zero step is fine when the range holds no speed: the report has no rows.
  Machine empty;
  empty.files.files["deck.dat"].content =
      withCard(kDeck, 2, K2("1.025", "16.", "14.", "0."));
  empty.files.files["ZEVIVAD.TMP"].content = "earlier scratch\r\n";
  Outcome o = empty.run("deck.dat\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, std::string("Datoteka: ") + kClosing);
  EXPECT_EQ(empty.content("ZEVIVAD.TMP"), "earlier scratch\r\n");
  EXPECT_NE(empty.content("ZEVIVAD.PRT").find("S N A G E"), std::string::npos);
}

TEST(RunSequence, AnEarlierLongerScratchFileHoldsOnlyThisRunsRecords) {
  Machine m;
  // First and last speed are both 14, which makes one speed: nine lines, 693 bytes, far fewer than
  // the 5000 already in the file.
  m.files.files["deck.dat"].content = withCard(kDeck, 2, K2("", "14.", "14.", "1."));
  m.files.files["ZEVIVAD.TMP"].content = std::string(5000, 'x');
  ASSERT_EQ(m.run("deck.dat\n").status, 0);
  EXPECT_EQ(m.content("ZEVIVAD.TMP").size(), 9u * 77u);
  EXPECT_EQ(m.content("ZEVIVAD.TMP").substr(0, 25), "       14.000000000000000");
}

TEST(RunSequence, EachEndIsToldByItsKind) {
  struct Case {
    std::string deck;
    RunEnd::Kind kind;
    const char* said;  // the message or the failure's code
  };
  // The count on card 7 is tried just outside both its limits, 1 and 13. The failed fit comes from
  // three points of which the first and third are both 0.500. "2O5." has a letter O among its
  // digits, and the last deck stops before card 9.
  const Case cases[] = {
      {kDeck, RunEnd::Kind::Through, nullptr},
      {withCard(kDeck, 7, " 0"), RunEnd::Kind::PointCount, "GRESKA NA KARTICI K7 : IJ < 1"},
      {withCard(kDeck, 7, "14"), RunEnd::Kind::PointCount, "GRESKA NA KARTICI K7 : IJ > 13"},
      {withCard(kDeck, 2, K2("1.025", "14.", "16.", "0.")), RunEnd::Kind::NeverEndingRange,
       "GRESKA NA KARTICI K2 : DV <= 0"},
      {withCard(kDeck, 7, " 3 0.500 0.700 0.500"), RunEnd::Kind::FailedFit, "GRESKA U OPISU KT-KQ-JO DIJAGRAMA"},
      {withCard(kDeck, 3, "      200.      2O5."), RunEnd::Kind::Failure, "F6103"},
      {kDeck.substr(0, kDeck.rfind("   0.375")), RunEnd::Kind::Failure, "F6501"},
  };
  for (const Case& c : cases) {
    Machine m;
    m.files.files["deck.dat"].content = c.deck;
    const Outcome o = m.run("deck.dat\n");
    EXPECT_EQ(o.end.kind, c.kind) << runEndName(c.kind);
    // A failure carries a code and reports on the error stream; the refusals carry a message and
    // report on standard output; a run that went through has neither.
    if (c.kind == RunEnd::Kind::Failure) {
      ASSERT_TRUE(o.end.code);
      EXPECT_STREQ(failureCodeText(*o.end.code), c.said);
      EXPECT_NE(o.err.find(c.said), std::string::npos);
    } else if (c.said != nullptr) {
      ASSERT_NE(o.end.message, nullptr);
      EXPECT_STREQ(o.end.message, c.said);
      EXPECT_NE(o.out.find(std::string(c.said) + "\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(o.end.message, nullptr);
      EXPECT_FALSE(o.end.code);
    }
  }
  EXPECT_STREQ(runEndName(RunEnd::Kind::NeverEndingRange), "never-ending-range");
}

TEST(RunSequence, FullDiskWhileWritingTheReport) {
  Machine m;
  m.files.files["deck.dat"].content = kDeck;
  m.files.files["ZEVIVAD.PRT"].spaceLeft = 1000;
  Outcome o = m.run("deck.dat\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "\r\nrun-time error F6503: WRITE(ZEVIVAD.PRT)\r\n- write error (disk full or device failure)\r\n");
  EXPECT_EQ(o.out, "Datoteka: ");
  EXPECT_EQ(m.content("ZEVIVAD.PRT").size(), 1000u);  // what fitted stays
  // The scratch file is complete although the report failed, since it is written first.
  EXPECT_EQ(m.content("ZEVIVAD.TMP").size(), 3u * 9u * 77u);
}

TEST(RunSequence, FullDiskWhileWritingTheScratchFile) {
  // Many speeds fill the buffer during the loop; a few stay in it until the
  // loop ends. Either way the report file is not touched.
  for (const char* V2 : {"9999.", "16."}) {
    Machine m;
    m.files.files["deck.dat"].content = withCard(kDeck, 2, K2("", "14.", V2, "1."));
    m.files.files["ZEVIVAD.TMP"].spaceLeft = 1000;
    m.files.files["ZEVIVAD.PRT"].content = "earlier report\r\n";
    Outcome o = m.run("deck.dat\n");
    EXPECT_EQ(o.status, 1) << V2;
    EXPECT_EQ(o.err, "\r\nrun-time error F6503: WRITE(ZEVIVAD.TMP)\r\n- write error (disk full or device failure)\r\n");
    EXPECT_EQ(m.content("ZEVIVAD.PRT"), "earlier report\r\n") << V2;
  }
}

TEST(RunSequence, OutputFileThatCannotBeOpened) {
  Machine m;
  m.files.files["deck.dat"].content = kDeck;
  m.files.files["ZEVIVAD.PRT"].isDirectory = true;
  m.files.files["ZEVIVAD.TMP"].content = "earlier scratch\r\n";
  Outcome o = m.run("deck.dat\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "\r\nrun-time error F6414: OPEN(ZEVIVAD.PRT)\r\n- file cannot be opened (access denied)\r\n");
  // The report must prove openable before the scratch file is changed, while the test above needs
  // the scratch file written before the report is changed. Keep both orders when moving an open or
  // a write.
  EXPECT_EQ(m.content("ZEVIVAD.TMP"), "earlier scratch\r\n");
}

}  // namespace
}  // namespace zevivad
