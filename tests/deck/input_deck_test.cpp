/*
 * Checks how nine cards of text become an InputDeck, and how completeInputDeck then fills and
 * converts what was typed. A test takes a fresh DeckText, replaces the cards it is about and
 * passes the joined text through StringSource and RecordReader to readInputDeck. The result holds
 * one of three things: the deck, a DeckError for a point count out of range, or a Failure with a
 * run-time error code. Tests of the raw fields use read(), while those of defaults, units and the
 * fit degree use completed(), which needs a deck that reads without error.
 */
#include "deck/input_deck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/memory_platform.h"

namespace zevivad {
namespace {

// A complete deck of nine cards with the given K2, K4, K6 and K7 to K9.
struct DeckText {
  // Two titles of 30 columns, then the fit degree right-justified in columns 61 to 70. Blanks
  // count on these cards: moving a value across a field boundary changes the member it is read
  // into.
  std::string K1 = "SHIP" + std::string(26, ' ') + "CASE" + std::string(26, ' ') + "         4";
  // The first four fields, rho, nu, p0 and ks, are left blank for the tests of the defaults.
  std::string K2 = "                                            14.       22.        1.";
  std::string K3 = "      200.      205.       32.       10.       10.       97.    42640.";
  std::string K4 = "     313.6       16.       20.     4920.        4.                 10.";
  std::string K5 = "       50.       0.5       40.       0.4                            2.     0.006";
  std::string K6 = "   1.   4.        6.       3.3       4.8      0.75";
  std::string K7 = " 3 0.100 0.500 0.850";
  std::string K8 = "   0.303 0.176 0.032";
  std::string K9 = "   0.375 0.264 0.142";
  std::string text() const { return K1 + "\n" + K2 + "\n" + K3 + "\n" + K4 + "\n" + K5 + "\n" + K6 + "\n" + K7 + "\n" + K8 + "\n" + K9 + "\n"; }
};

struct Read {
  DeckReadResult result;
};

// The name given here is the one that appears in the reports, as READ(deck.dat).
Read read(const std::string& text) {
  StringSource source(text);
  RecordReader reader(source);
  return {readInputDeck(reader, "deck.dat")};
}

// std::get throws when the text was refused, so a deck that cannot be read ends the calling test
// as a failure.
InputDeck completed(const DeckText& d) {
  Read r = read(d.text());
  InputDeck deck = std::get<InputDeck>(r.result);
  completeInputDeck(deck);
  return deck;
}

TEST(InputDeck, ReadsEveryCardIntoItsFields) {
  DeckText d;
  Read r = read(d.text());
  ASSERT_TRUE(std::holds_alternative<InputDeck>(r.result));
  const InputDeck& deck = std::get<InputDeck>(r.result);
  EXPECT_EQ(deck.objectTitle, "SHIP" + std::string(26, ' '));
  EXPECT_EQ(deck.calculationTitle, "CASE" + std::string(26, ' '));
  EXPECT_EQ(deck.fitDegree, 4);
  EXPECT_EQ(deck.V1, 14.0);
  EXPECT_EQ(deck.V2, 22.0);
  EXPECT_EQ(deck.dV, 1.0);
  EXPECT_EQ(deck.LPP, 200.0);
  EXPECT_EQ(deck.LWL, 205.0);
  EXPECT_EQ(deck.LCB, 97.0);
  EXPECT_EQ(deck.VOL, 42640.0);
  // K3 ends before the columns of S: a field beyond the end of its card reads as blank, and so as
  // 0.
  EXPECT_EQ(deck.S, 0.0);
  EXPECT_EQ(deck.AM, 313.6);
  EXPECT_EQ(deck.AW, 4920.0);
  EXPECT_EQ(deck.Cstern, 10.0);
  // The SAPPi and k2i fields alternate on K5: 50., 0.5, 40. and 0.4 go to SAPPi[0], k2i[0],
  // SAPPi[1] and k2i[1]. The third pair is blank.
  EXPECT_EQ(deck.SAPPi[0], 50.0);
  EXPECT_EQ(deck.k2i[1], 0.4);
  EXPECT_EQ(deck.SAPPi[2], 0.0);
  EXPECT_EQ(deck.dTH, 2.0);
  EXPECT_EQ(deck.CBTO, 0.006);
  EXPECT_EQ(deck.Np, 1.0);
  EXPECT_EQ(deck.Z, 4.0);
  EXPECT_EQ(deck.D, 6.0);
  EXPECT_EQ(deck.AEA0, 0.75);
  EXPECT_EQ(deck.IJ, 3);
  EXPECT_EQ(deck.Jo[2], 0.85);
  EXPECT_EQ(deck.KTm[0], 0.303);  // F8.3 for point 1
  EXPECT_EQ(deck.KQm10[1], 0.264);
}

TEST(InputDeck, ThirteenPointsUseAllEightyColumnsAndNoMore) {
  DeckText d;
  d.K7 = "13";
  d.K8 = "   1.000";
  d.K9 = "   2.000";
  // Six characters and the terminator fit in the buffer for the values used, 0.100 to 0.700.
  auto field = [](int i) {
    char text[8];
    std::snprintf(text, sizeof text, "%6.3f", i * 0.05);
    return std::string(text);
  };
  // K7 has 2 columns of count and 13 fields of 6, which makes 80. K8 and K9 have a first field of
  // 8 and 12 of 6, also 80, so their loop stops one earlier and point 13 is 0.650 there but 0.700
  // on K7.
  for (int i = 2; i <= 14; ++i) d.K7 += field(i);  // 13 values fill 80 columns
  for (int i = 2; i <= 13; ++i) {
    d.K8 += field(i);
    d.K9 += field(i);
  }
  d.K7 += " 9.999";  // a 14th value is never read
  d.K8 += " 9.999";
  Read r = read(d.text());
  const InputDeck& deck = std::get<InputDeck>(r.result);
  EXPECT_EQ(deck.Jo[0], 0.1);
  EXPECT_EQ(deck.Jo[12], 0.7);
  EXPECT_EQ(deck.KTm[0], 1.0);
  EXPECT_EQ(deck.KTm[12], 0.65);
  EXPECT_EQ(deck.KQm10[12], 0.65);
}

TEST(InputDeck, DiagramPointCountOutsideOneToThirteen) {
  using Kind = DeckError::Kind;
  struct Case {
    std::string K7;
    Kind kind;
  };
  // 0 and 14 are the nearest counts outside the range, and an empty card reads as 0.
  const Case cases[] = {
      {" 0 0.100", Kind::TooFewPoints}, {"", Kind::TooFewPoints},   {"-1", Kind::TooFewPoints},
      {"14", Kind::TooManyPoints},      {"99", Kind::TooManyPoints},
  };
  for (const auto& c : cases) {
    DeckText d;
    d.K7 = c.K7;
    // K8 and K9 are not read: a deck that ends after K7 is no failure here.
    std::string text = d.K1 + "\n" + d.K2 + "\n" + d.K3 + "\n" + d.K4 + "\n" + d.K5 + "\n" + d.K6 + "\n" + d.K7 + "\n";
    // Had the reader asked for K8 before checking the count, the result would be an end-of-file
    // Failure and not a DeckError.
    Read r = read(text);
    ASSERT_TRUE(std::holds_alternative<DeckError>(r.result)) << c.K7;
    EXPECT_EQ(std::get<DeckError>(r.result).kind, c.kind) << c.K7;
  }
}

TEST(InputDeck, ReadFailuresNameTheDeck) {
  DeckText d;
  // K9 is missing, so the reader meets the end of the file where it expects the ninth card.
  std::string shortDeck = d.K1 + "\n" + d.K2 + "\n" + d.K3 + "\n" + d.K4 + "\n" + d.K5 + "\n" + d.K6 + "\n" + d.K7 + "\n" + d.K8 + "\n";
  Read r = read(shortDeck);
  ASSERT_TRUE(std::holds_alternative<Failure>(r.result));
  EXPECT_EQ(failureReport(std::get<Failure>(r.result)), "\r\nrun-time error F6501: READ(deck.dat)\r\n- end of file\r\n");

  DeckText bad;
  bad.K3 = "      200.      2O5.";  // a letter O for a zero
  r = read(bad.text());
  ASSERT_TRUE(std::holds_alternative<Failure>(r.result));
  EXPECT_EQ(std::get<Failure>(r.result).code, FailureCode::F6103);

  DeckText badDegree;
  // The degree is an integer field, in which a decimal point is an invalid character even when the
  // value is whole.
  badDegree.K1 = std::string(60, ' ') + "    4.0";
  r = read(badDegree.text());
  EXPECT_EQ(std::get<Failure>(r.result).code, FailureCode::F6101);
}

TEST(InputDeck, EveryFieldFailureHasItsCodeAndDescription) {
  struct Case {
    int card;
    std::string text;
    const char* report;
  };
  // On K3 the first ten columns hold a good LPP, so the failure comes from the second field.
  // 1.E999 is beyond the double range, and 9999999999 fills the ten columns but exceeds
  // 2147483647.
  const Case cases[] = {
      {3, "      200.     ..205", "F6102: READ(deck.dat)\r\n- second decimal point in a real field"},
      {3, "      200.     2O5.", "F6103: READ(deck.dat)\r\n- invalid character in a real field"},
      {3, "      200.    1.E999", "F6104: READ(deck.dat)\r\n- real value too large"},
      {1, std::string(60, ' ') + "       4.", "F6101: READ(deck.dat)\r\n- invalid character in an integer field"},
      {1, std::string(60, ' ') + "9999999999", "F6100: READ(deck.dat)\r\n- integer outside the 32-bit range"},
      {7, " X", "F6101: READ(deck.dat)\r\n- invalid character in an integer field"},
  };
  for (const auto& c : cases) {
    DeckText d;
    std::string* cards[] = {&d.K1, &d.K2, &d.K3, &d.K4, &d.K5, &d.K6, &d.K7, &d.K8, &d.K9};
    *cards[c.card - 1] = c.text;
    Read r = read(d.text());
    ASSERT_TRUE(std::holds_alternative<Failure>(r.result)) << c.text;
    EXPECT_EQ(failureReport(std::get<Failure>(r.result)), std::string("\r\nrun-time error ") + c.report + "\r\n")
        << c.text;
  }
}

TEST(CompleteInputDeck, BlankFieldsGetTheSinglePrecisionDefaults) {
  DeckText d;  // K2 holds only the speeds
  // The defaults are single-precision constants widened to double: 1.025 becomes
  // 1.024999976158142. The comparisons are exact, so a default held as the double 1.025 would
  // fail.
  InputDeck deck = completed(d);
  EXPECT_EQ(deck.rho, 1.024999976158142);
  EXPECT_EQ(deck.nu, 1.1907000541687012 / 1000000.0);
  EXPECT_EQ(deck.p0, 99.0469970703125);
  EXPECT_EQ(deck.ks, 0.15000000596046448 / 1000.0);
  EXPECT_EQ(deck.kprop, 0.029999999329447746 / 1000.0);
  EXPECT_EQ(deck.CA, 0.0);
}

TEST(CompleteInputDeck, TypedValuesAreKeptAndConverted) {
  DeckText d;
  d.K2 = "         1   -1.1907      100.       0.3";
  d.K4 = "     313.6       16.       20.     4920.        4.                 10.      -0.1";
  d.K6 = "   1.   4.        6.       3.3       4.8      0.75                          0.05";
  InputDeck deck = completed(d);
  EXPECT_EQ(deck.rho, 0.0001);                       // 1 without a point in F10.4
  EXPECT_EQ(deck.nu, 1.1907000541687012 / 1000000.0);  // negative: the default
  EXPECT_EQ(deck.p0, 100.0);
  // Typed values are double precision, unlike the defaults: 0.3 is divided as it stands. The
  // division is repeated here so that both sides round alike.
  EXPECT_EQ(deck.ks, 0.3 / 1000.0);
  EXPECT_EQ(deck.CA, -0.1 / 1000.0);  // still asks for the computed allowance
  EXPECT_EQ(deck.kprop, 0.05 / 1000.0);
}

TEST(CompleteInputDeck, FitDegreeRules) {
  struct Case {
    const char* degree;
    int IJ;
    int expected;
  };
  // A degree of 0 or less becomes 4 and a degree of 1 becomes 2; the result is then limited to IJ
  // - 1. A blank degree with one point thus goes from 0 to 4 and ends at 0, and 7 with five points
  // ends at 4.
  const Case cases[] = {{"", 13, 4}, {"1", 13, 2}, {"-3", 13, 4}, {"7", 5, 4},
                        {"7", 2, 1}, {"", 1, 0},   {"12", 13, 12}, {"40", 13, 12}};
  for (const auto& c : cases) {
    DeckText d;
    d.K1 = std::string(60, ' ') + std::string(10 - std::strlen(c.degree), ' ') + c.degree;
    d.K7 = (c.IJ < 10 ? " " : "") + std::to_string(c.IJ);
    // The cards stay in the deck as empty lines: their values read as 0, whereas leaving them out
    // would be an end of file.
    d.K8 = "";
    d.K9 = "";
    // Six columns a point: 100 + i * 50 runs from 100 to 700 and so has three digits, giving
    // 0.100, 0.150 and up to 0.700.
    for (int i = 0; i < c.IJ; ++i) d.K7 += " 0." + std::to_string(100 + i * 50).substr(0, 3);
    InputDeck deck = completed(d);
    EXPECT_EQ(deck.fitDegree, c.expected) << c.degree << " with " << c.IJ;
  }
}

}  // namespace
}  // namespace zevivad
