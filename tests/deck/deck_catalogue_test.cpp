// The deck catalogue against the reader and the man page: a deck typed with
// a distinct value in every field reads each into the member the field
// names, and the man page's card tables give the same columns.

#include "deck/deck_catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "files/memory_platform.h"

namespace zevivad {
namespace {

// Each symbol's member, written out by hand.
const std::map<std::string, std::function<double(const InputDeck&)>>& members() {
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
    for (int i = 0; i < kMaxDiagramPoints; ++i) {
      const std::string n = std::to_string(i + 1);
      m["Jo(" + n + ")"] = [i](const InputDeck& d) { return d.Jo[static_cast<std::size_t>(i)]; };
      m["KTm(" + n + ")"] = [i](const InputDeck& d) { return d.KTm[static_cast<std::size_t>(i)]; };
      m["KQm10(" + n + ")"] = [i](const InputDeck& d) { return d.KQm10[static_cast<std::size_t>(i)]; };
    }
    return m;
  }();
  return m;
}

TEST(DeckCatalogue, EveryFieldTypedWithADistinctValueLandsInItsMember) {
  std::vector<std::string> cards(9, std::string(80, ' '));
  std::map<std::string, double> typed;
  int k = 0;
  for (const DeckField& f : deckCatalogue()) {
    ++k;
    std::string text;
    double value = 0;
    if (std::string(f.symbol) == "IJ") {
      text = "13", value = 13;
    } else if (f.edit == FieldEdit::Text) {
      text = std::string(f.symbol) + std::string(static_cast<std::size_t>(f.width) - std::string(f.symbol).size(), '.');
    } else if (f.edit == FieldEdit::Integer) {
      text = std::to_string(k), value = k;
    } else {
      char t[16];
      std::snprintf(t, sizeof t, "%d.%d", k, k % 7);  // a point, so no implied decimals
      text = t, value = std::stod(t);
    }
    ASSERT_LE(text.size(), static_cast<std::size_t>(f.width)) << f.symbol;
    cards[static_cast<std::size_t>(f.card - 1)].replace(static_cast<std::size_t>(f.last) - text.size(), text.size(), text);
    typed[f.symbol] = value;
  }
  std::string deck;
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
  EXPECT_EQ(typed.size(), members().size() + 2);
}

TEST(DeckCatalogue, FieldsFollowEachOtherWithoutGapsOrOverlaps) {
  int card = 0, next = 1;
  for (const DeckField& f : deckCatalogue()) {
    if (f.card != card) card = f.card, next = 1;
    EXPECT_EQ(f.first, next) << f.symbol;
    EXPECT_EQ(f.last - f.first + 1, f.width) << f.symbol;
    EXPECT_LE(f.last, 80) << f.symbol;
    next = f.last + 1;
    EXPECT_NE(std::string(f.meaning), "") << f.symbol;
  }
  EXPECT_EQ(editDescriptor(deckCatalogue()[3]), "F10.4");  // rho
}

TEST(DeckCatalogue, ManPageCardTablesGiveTheSameColumns) {
  std::ifstream in(std::string(ZEVIVAD_SOURCE_DIR) + "/doc/zevivad.1");
  std::stringstream page;
  page << in.rdbuf();
  const std::string text = page.str();
  for (const DeckField& f : deckCatalogue()) {
    if (f.card > 6) continue;
    const std::string columns = std::to_string(f.first) + "-" + std::to_string(f.last) + "\t";
    const std::string row1 = "\n" + columns + f.symbol + "\t";
    const std::string row2 = "\n" + columns + editDescriptor(f) + "\t" + f.symbol + "\t";
    EXPECT_TRUE(text.find(row1) != std::string::npos || text.find(row2) != std::string::npos) << f.symbol;
  }
  for (const char* k79 : {"IJ", "Jo", "KTm", "KQm10", "3-8, 9-14, ..., 75-80", "columns 1-8"})
    EXPECT_NE(text.find(k79), std::string::npos) << k79;
}

}  // namespace
}  // namespace zevivad
