// The deck catalogue against the reader and the man page: a deck typed with
// a distinct value in every field reads each into the member the field
// names, and the man page's card tables give the same columns.

#include "deck/deck_catalogue.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "files/memory_platform.h"
#include "tests/fixtures/text.h"

namespace zevivad {
namespace {

// Each symbol's member, written out by hand.
const std::map<std::string, std::function<double(const InputDeck&)>>& members() {
  // The lambda runs once, at the first call. Later calls return a reference to the same map, so
  // the references that members().at() hands out stay valid.
  static const std::map<std::string, std::function<double(const InputDeck&)>> m = [] {
    std::map<std::string, std::function<double(const InputDeck&)>> m{
        {"fitDegree", [](const InputDeck& d) { return d.fitDegree; }},
        {"rho", [](const InputDeck& d) { return d.rho; }},
        {"nu", [](const InputDeck& d) { return d.nu; }},
        {"p0", [](const InputDeck& d) { return d.p0; }},
        {"ks", [](const InputDeck& d) { return d.ks; }},
        {"V1", [](const InputDeck& d) { return d.V1; }},
        {"V2", [](const InputDeck& d) { return d.V2; }},
        {"dV", [](const InputDeck& d) { return d.dV; }},
        {"LPP", [](const InputDeck& d) { return d.LPP; }},
        {"LWL", [](const InputDeck& d) { return d.LWL; }},
        {"B", [](const InputDeck& d) { return d.B; }},
        {"TF", [](const InputDeck& d) { return d.TF; }},
        {"TA", [](const InputDeck& d) { return d.TA; }},
        {"LCB", [](const InputDeck& d) { return d.LCB; }},
        {"VOL", [](const InputDeck& d) { return d.VOL; }},
        {"S", [](const InputDeck& d) { return d.S; }},
        {"AM", [](const InputDeck& d) { return d.AM; }},
        {"AT", [](const InputDeck& d) { return d.AT; }},
        {"ABT", [](const InputDeck& d) { return d.ABT; }},
        {"AW", [](const InputDeck& d) { return d.AW; }},
        {"hB", [](const InputDeck& d) { return d.hB; }},
        {"iE", [](const InputDeck& d) { return d.iE; }},
        {"Cstern", [](const InputDeck& d) { return d.Cstern; }},
        {"CA", [](const InputDeck& d) { return d.CA; }},
        {"SAPP1", [](const InputDeck& d) { return d.SAPPi[0]; }},
        {"k21", [](const InputDeck& d) { return d.k2i[0]; }},
        {"SAPP2", [](const InputDeck& d) { return d.SAPPi[1]; }},
        {"k22", [](const InputDeck& d) { return d.k2i[1]; }},
        {"SAPP3", [](const InputDeck& d) { return d.SAPPi[2]; }},
        {"k23", [](const InputDeck& d) { return d.k2i[2]; }},
        {"dTH", [](const InputDeck& d) { return d.dTH; }},
        {"CBTO", [](const InputDeck& d) { return d.CBTO; }},
        {"Np", [](const InputDeck& d) { return d.Np; }},
        {"Z", [](const InputDeck& d) { return d.Z; }},
        {"D", [](const InputDeck& d) { return d.D; }},
        {"hS", [](const InputDeck& d) { return d.hS; }},
        {"P", [](const InputDeck& d) { return d.P; }},
        {"AEA0", [](const InputDeck& d) { return d.AEA0; }},
        {"c075", [](const InputDeck& d) { return d.c075; }},
        {"tc075", [](const InputDeck& d) { return d.tc075; }},
        {"kprop", [](const InputDeck& d) { return d.kprop; }},
        {"IJ", [](const InputDeck& d) { return d.IJ; }},
    };
    // The catalogue numbers the diagram points from 1 and the arrays from 0: the key "Jo(1)" leads
    // to Jo[0], "KQm10(13)" to KQm10[12].
    for (int i = 0; i < kMaxDiagramPoints; ++i) {
      const std::string n = std::to_string(i + 1);
      // i is captured by value: the function is called after the loop has ended, when a reference
      // to i would dangle.
      m["Jo(" + n + ")"] = [i](const InputDeck& d) { return d.Jo[static_cast<std::size_t>(i)]; };
      m["KTm(" + n + ")"] = [i](const InputDeck& d) { return d.KTm[static_cast<std::size_t>(i)]; };
      m["KQm10(" + n + ")"] = [i](const InputDeck& d) { return d.KQm10[static_cast<std::size_t>(i)]; };
    }
    return m;
  }();
  return m;
}

// Types the whole catalogue onto blank cards at the columns it gives, then lets readInputDeck read
// them back. A column that differs between the two puts a wrong number into a member, and the
// distinct values keep two exchanged fields from passing.
TEST(DeckCatalogue, EveryFieldTypedWithADistinctValueLandsInItsMember) {
  std::vector<std::string> cards(9, std::string(80, ' '));
  std::map<std::string, double> typed;
  int k = 0;
  for (const DeckField& f : deckCatalogue()) {
    ++k;
    std::string text;
    double value = 0;
    // The count of diagram points cannot take the running number: it has to be 13, or the reader
    // would leave points unread or refuse the deck.
    if (std::string(f.symbol) == "IJ") {
      text = "13", value = 13;
    } else if (f.edit == FieldEdit::Text) {
      // A title is padded with dots to its full width, so the comparison below also notices a lost
      // first or last column. Its entry in typed stays 0 and is skipped there.
      text = std::string(f.symbol) + std::string(static_cast<std::size_t>(f.width) - std::string(f.symbol).size(), '.');
    } else if (f.edit == FieldEdit::Integer) {
      text = std::to_string(k), value = k;
    } else {
      // The whole part is the running number, which keeps the values distinct: field 10 is typed
      // as 10.3, since 10 % 7 is 3. The expected value is parsed from the same text, so it can be
      // compared exactly.
      char t[16];
      std::snprintf(t, sizeof t, "%d.%d", k, k % 7);  // a point, so no implied decimals
      text = t, value = std::stod(t);
    }
    ASSERT_LE(text.size(), static_cast<std::size_t>(f.width)) << f.symbol;
    // Right-justifies the text in its field. last counts from 1 and replace from 0, so last - size
    // is the offset of the first character: "4.4" in a field ending at column 10 starts at offset
    // 7 and fills columns 8 to 10. The assertion above keeps it from running into the field
    // before.
    cards[static_cast<std::size_t>(f.card - 1)].replace(static_cast<std::size_t>(f.last) - text.size(), text.size(), text);
    typed[f.symbol] = value;
  }
  std::string deck;
  // The cards end in CR LF here, so the reader must also keep the CR out of the last field.
  for (const auto& card : cards) deck += card + "\r\n";
  StringSource source(deck);
  RecordReader reader(source);
  DeckReadResult read = readInputDeck(reader, "deck.dat");
  ASSERT_TRUE(std::holds_alternative<InputDeck>(read));
  const InputDeck& d = std::get<InputDeck>(read);
  EXPECT_EQ(d.objectTitle, "objectTitle...................");
  EXPECT_EQ(d.calculationTitle, "calculationTitle..............");
  for (const auto& [symbol, value] : typed) {
    if (symbol == "objectTitle" || symbol == "calculationTitle") continue;
    ASSERT_TRUE(members().count(symbol)) << symbol;
    EXPECT_EQ(members().at(symbol)(d), value) << symbol;
  }
  // The loop has shown that the typed numeric symbols have a member. Equal sizes show the reverse,
  // that no member lacks a field; the 2 are the titles, which members() does not hold.
  EXPECT_EQ(typed.size(), members().size() + 2);
}

// Relies on the catalogue listing its fields card by card and from left to right. Returning to an
// earlier card would restart at column 1 and fail.
TEST(DeckCatalogue, FieldsFollowEachOtherWithoutGapsOrOverlaps) {
  int card = 0, next = 1;
  for (const DeckField& f : deckCatalogue()) {
    // Card 0 does not exist, so the first field also starts a card. On K1 the first title takes
    // columns 1 to 30, and next then expects the second at 31.
    if (f.card != card) card = f.card, next = 1;
    EXPECT_EQ(f.first, next) << f.symbol;
    EXPECT_EQ(f.last - f.first + 1, f.width) << f.symbol;
    EXPECT_LE(f.last, 80) << f.symbol;
    next = f.last + 1;
    EXPECT_NE(std::string(f.meaning), "") << f.symbol;
  }
  EXPECT_EQ(editDescriptor(deckCatalogue()[3]), "F10.4");  // rho
}

// The man page's card tables give every field of K1 to K9 at the
// catalogue's columns, and the row of a field with a default names it (the
// method's constant as its shortest decimal: 1.025, 99.047, 0.03).
TEST(DeckCatalogue, ManPageCardTablesGiveTheSameColumnsAndDefaults) {
  const std::string text = fixtures::readFile(std::string(ZEVIVAD_SOURCE_DIR) + "/doc/zevivad.1");
  for (const DeckField& f : deckCatalogue()) {
    SCOPED_TRACE(f.symbol);
    const std::string columns = std::to_string(f.first) + "-" + std::to_string(f.last);
    if (f.isDiagramPoint()) {
      // The point's row: its number, then its columns on K7, K8 and K9.
      const int i = f.index + 1;
      // IJ takes columns 1 and 2 of K7 and a point six more: point 1 is at 3-8, point 2 at 9-14
      // and point 13 at 75-80.
      const std::string k7 = std::to_string(6 * i - 3) + "-" + std::to_string(6 * i + 2);
      // K8 and K9 carry no count, so their first point is eight columns wide, and from point 2 on
      // the three cards line up.
      const std::string k89 = i == 1 ? "1-8" : k7;
      // The leading line break ties the number to the start of a row; without it, point 1 could
      // match the end of the row number 11.
      const std::string row = "\n" + std::to_string(i) + "\t" + k7 + "\t" + k89 + "\t" + k89 + "\n";
      EXPECT_NE(text.find(row), std::string::npos);
      EXPECT_EQ(columns, f.card == 7 ? k7 : k89);
      continue;
    }
    if (f.card == 7) {  // IJ
      EXPECT_NE(text.find(".B " + std::string(f.symbol) + "\n(" + editDescriptor(f) + ", columns " + columns + ")"),
                std::string::npos);
      continue;
    }
    // The tables come in two layouts, with and without a column for the edit descriptor, so the
    // row is looked for in both forms. T{ opens a tbl text block, which holds the description.
    const std::string row1 = "\n" + columns + "\t" + f.symbol + "\tT{\n";
    const std::string row2 = "\n" + columns + "\t" + editDescriptor(f) + "\t" + f.symbol + "\tT{\n";
    std::size_t at = text.find(row1);
    if (at == std::string::npos) at = text.find(row2);
    ASSERT_NE(at, std::string::npos);
    // Skips the three characters of "T{" and its line break, so that row holds just the
    // description up to the closing T}. A default named in a neighbouring row therefore does not
    // count.
    const std::size_t begin = text.find("T{\n", at) + 3;
    const std::string row = text.substr(begin, text.find("\nT}", begin) - begin);
    if (f.notPositive == NotPositive::Default) {
      // to_chars writes no terminator, so one byte is held back for the zero stored behind the
      // digits.
      char value[32];
      *std::to_chars(value, value + sizeof value - 1, f.defaultValue).ptr = '\0';
      EXPECT_NE(row.find(std::string(value) + " when 0 or less"), std::string::npos) << row;
    }
  }
}

}  // namespace
}  // namespace zevivad
