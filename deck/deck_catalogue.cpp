/*
 * Builds the table of deck fields at compile time and answers questions about it. Small constexpr
 * helpers each fill one kind of DeckField, and build() appends their results card by card into an
 * array of fixed size. The rest of the code reads that one constant table: deckField searches it
 * by symbol, editDescriptor prints a field's format, and realValue follows a field's member
 * pointers to the number in a given deck. A field has just one of its member pointers set, and
 * that pointer decides where its value lives.
 */
#include "deck/deck_catalogue.h"

#include <cstdio>

namespace zevivad {
namespace {

using N = NotPositive;

// Takes both end columns and derives the width from them: columns 31 to 60 give 30, hence the
// descriptor A30.
constexpr DeckField text(int card, int first, int last, const char* symbol, std::string InputDeck::*member,
                         const char* meaning) {
  DeckField f;
  f.card = card, f.first = first, f.last = last, f.edit = FieldEdit::Text, f.width = last - first + 1;
  f.symbol = symbol, f.meaning = meaning, f.text = member;
  return f;
}

// Takes the first column and the width, and derives the last column: 11 with width 10 ends in 20.
// member may be null when the caller sets the appendage or diagram pointer afterwards, as
// appendage() and point() do.
constexpr DeckField real(int card, int first, int width, int decimals, const char* symbol, double InputDeck::*member,
                         const char* unit, const char* usedUnit, const char* meaning, N notPositive = N::UsedAsRead) {
  DeckField f;
  f.card = card, f.first = first, f.last = first + width - 1, f.edit = FieldEdit::Real, f.width = width;
  f.decimals = decimals, f.symbol = symbol, f.unit = unit, f.usedUnit = usedUnit, f.meaning = meaning;
  f.notPositive = notPositive, f.real = member;
  return f;
}

// A field whose value of 0 or less becomes the method's constant.
constexpr DeckField defaulted(DeckField f, float value) {
  // Replaces the UsedAsRead rule that real() sets when no other is passed; the remaining members
  // stay as they were.
  f.notPositive = N::Default;
  f.defaultValue = value;
  return f;
}

// A field typed in another unit than the one used: used = typed / divisor.
constexpr DeckField scaled(DeckField f, double divisor) {
  // Only the divisor is recorded and no value is converted here. The default stays in the typed
  // unit: ks has 0.15 mm, which divided by 1000 is 0.00015 m.
  f.typedPerUsed = divisor;
  return f;
}

constexpr DeckField appendage(int first, const char* symbol, int index, const char* unit, const char* meaning) {
  DeckField f = real(5, first, 10, 4, symbol, nullptr, unit, unit, meaning);
  // The first letter of the symbol picks the array: "SAPP1" goes to SAPPi, and anything not
  // starting with S, such as "k21", goes to k2i. A new symbol has to respect that.
  f.appendage = symbol[0] == 'S' ? &InputDeck::SAPPi : &InputDeck::k2i;
  f.index = index;
  return f;
}

// The symbols are spelled out because a DeckField keeps only a pointer, which must refer to static
// text for the table to be a constant. Each of these lists needs kMaxDiagramPoints names in order,
// as point() takes entry i - 1.
constexpr const char* kJo[] = {"Jo(1)", "Jo(2)", "Jo(3)", "Jo(4)",  "Jo(5)",  "Jo(6)", "Jo(7)",
                               "Jo(8)", "Jo(9)", "Jo(10)", "Jo(11)", "Jo(12)", "Jo(13)"};
constexpr const char* kKTm[] = {"KTm(1)", "KTm(2)", "KTm(3)",  "KTm(4)",  "KTm(5)",  "KTm(6)", "KTm(7)",
                                "KTm(8)", "KTm(9)", "KTm(10)", "KTm(11)", "KTm(12)", "KTm(13)"};
constexpr const char* kKQm10[] = {"KQm10(1)", "KQm10(2)",  "KQm10(3)",  "KQm10(4)",  "KQm10(5)",
                                  "KQm10(6)", "KQm10(7)",  "KQm10(8)",  "KQm10(9)",  "KQm10(10)",
                                  "KQm10(11)", "KQm10(12)", "KQm10(13)"};

// Point i (from 1) of a diagram card ends in column 6i + 2; on K8 and K9 the
// first point takes columns 1-8.
constexpr DeckField point(int card, int i, const char* const* symbols,
                          std::array<double, kMaxDiagramPoints> InputDeck::*member, const char* meaning) {
  // On K7 columns 1-2 belong to IJ, so its first point takes 3-8 (6 * 1 - 3 = 3, width 6). On K8
  // and K9 those columns are free and the field widens to 1-8. Point 13 takes 75-80 on all three
  // cards.
  const bool wide = card != 7 && i == 1;
  DeckField f = real(card, wide ? 1 : 6 * i - 3, wide ? 8 : 6, 3, symbols[i - 1], nullptr, "-", "-", meaning);
  f.diagram = member;
  f.index = i - 1;
  return f;
}

// The order of the statements is the order of the catalogue, which deckQuantities passes on to its
// list. The number of entries has to equal kDeckFieldCount: one too many fails to compile, but one
// too few compiles and leaves an empty field whose member pointers are all null.
constexpr std::array<DeckField, kDeckFieldCount> build() {
  std::array<DeckField, kDeckFieldCount> c{};
  int n = 0;
  // K1
  c[n++] = text(1, 1, 30, "objectTitle", &InputDeck::objectTitle, "object identification");
  c[n++] = text(1, 31, 60, "calculationTitle", &InputDeck::calculationTitle, "calculation identification");
  {
    // Integer fields have no helper, so their members are set one by one. The default 4 is written
    // as a float because defaultValue has that type for every field.
    DeckField f;
    f.card = 1, f.first = 61, f.last = 70, f.edit = FieldEdit::Integer, f.width = 10;
    f.symbol = "fitDegree", f.meaning = "degree of the open-water polynomials, at least 2 and at most IJ - 1";
    f.notPositive = N::Default, f.defaultValue = 4.0f, f.integer = &InputDeck::fitDegree;
    c[n++] = f;
  }
  // K2
  c[n++] = defaulted(real(2, 1, 10, 4, "rho", &InputDeck::rho, "t/m3", "t/m3", "water density"), 1.025f);
  // The two wrappers set different members, so their order does not matter. An empty nu becomes
  // 1.1907 in the typed unit, which is 1.1907e-6 m2/s after the divisor.
  c[n++] = scaled(defaulted(real(2, 11, 10, 4, "nu", &InputDeck::nu, "1e-6 m2/s", "m2/s", "kinematic viscosity"),
                            1.1907f),
                  1000000.0);
  c[n++] = defaulted(real(2, 21, 10, 4, "p0", &InputDeck::p0, "kN/m2", "kN/m2",
                          "pressure at the free surface less the vapour pressure"),
                     99.047f);
  c[n++] = scaled(defaulted(real(2, 31, 10, 4, "ks", &InputDeck::ks, "mm", "m", "hull surface roughness"), 0.15f),
                  1000.0);
  c[n++] = real(2, 41, 10, 4, "V1", &InputDeck::V1, "kn", "kn", "first speed");
  c[n++] = real(2, 51, 10, 4, "V2", &InputDeck::V2, "kn", "kn", "last speed (included)");
  c[n++] = real(2, 61, 10, 4, "dV", &InputDeck::dV, "kn", "kn", "speed step; must be positive");
  // K3
  c[n++] = real(3, 1, 10, 4, "LPP", &InputDeck::LPP, "m", "m", "length between perpendiculars");
  c[n++] = real(3, 11, 10, 4, "LWL", &InputDeck::LWL, "m", "m", "length on the waterline");
  c[n++] = real(3, 21, 10, 4, "B", &InputDeck::B, "m", "m", "breadth");
  c[n++] = real(3, 31, 10, 4, "TF", &InputDeck::TF, "m", "m", "draught at the forward perpendicular");
  c[n++] = real(3, 41, 10, 4, "TA", &InputDeck::TA, "m", "m", "draught at the aft perpendicular");
  c[n++] = real(3, 51, 10, 4, "LCB", &InputDeck::LCB, "m", "m",
                "centre of buoyancy forward of the aft perpendicular");
  c[n++] = real(3, 61, 10, 2, "VOL", &InputDeck::VOL, "m3", "m3", "displacement volume");
  // Estimated makes deckQuantities list this field as "S_deck"; giving a field this rule therefore
  // also changes its name in the trace.
  c[n++] = real(3, 71, 10, 2, "S", &InputDeck::S, "m2", "m2", "wetted surface", N::Estimated);
  // K4
  c[n++] = real(4, 1, 10, 4, "AM", &InputDeck::AM, "m2", "m2", "midship section area");
  c[n++] = real(4, 11, 10, 4, "AT", &InputDeck::AT, "m2", "m2", "immersed transom area");
  c[n++] = real(4, 21, 10, 4, "ABT", &InputDeck::ABT, "m2", "m2", "transverse area of the bulbous bow");
  c[n++] = real(4, 31, 10, 4, "AW", &InputDeck::AW, "m2", "m2", "waterplane area");
  c[n++] = real(4, 41, 10, 4, "hB", &InputDeck::hB, "m", "m",
                "height of the centre of ABT above the base line; at most 0.6 TF");
  c[n++] = real(4, 51, 10, 4, "iE", &InputDeck::iE, "deg", "deg", "half angle of entrance", N::Estimated);
  c[n++] = real(4, 61, 10, 4, "Cstern", &InputDeck::Cstern, "-", "-", "stern shape parameter");
  // Typed a thousandfold: 0.4 on the card means 0.0004 in use. No default is stored, since the
  // rule is Computed.
  c[n++] = scaled(real(4, 71, 10, 4, "CA", &InputDeck::CA, "x1000", "-", "correlation allowance", N::Computed), 1000.0);
  // K5
  c[n++] = appendage(1, "SAPP1", 0, "m2", "wetted area of appendage 1");
  c[n++] = appendage(11, "k21", 0, "-", "form factor minus one of appendage 1");
  c[n++] = appendage(21, "SAPP2", 1, "m2", "wetted area of appendage 2");
  c[n++] = appendage(31, "k22", 1, "-", "form factor minus one of appendage 2");
  c[n++] = appendage(41, "SAPP3", 2, "m2", "wetted area of appendage 3");
  c[n++] = appendage(51, "k23", 2, "-", "form factor minus one of appendage 3");
  c[n++] = real(5, 61, 10, 4, "dTH", &InputDeck::dTH, "m", "m", "diameter of the bow thruster tunnel opening");
  c[n++] = real(5, 71, 10, 4, "CBTO", &InputDeck::CBTO, "-", "-", "resistance coefficient of the bow thruster opening");
  // K6
  c[n++] = real(6, 1, 5, 0, "Np", &InputDeck::Np, "-", "-", "number of propellers; above 1.5 twin screw");
  c[n++] = real(6, 6, 5, 0, "Z", &InputDeck::Z, "-", "-", "number of blades");
  c[n++] = real(6, 11, 10, 4, "D", &InputDeck::D, "m", "m", "propeller diameter");
  c[n++] = real(6, 21, 10, 4, "hS", &InputDeck::hS, "m", "m", "height of the shaft centre above the base line");
  c[n++] = real(6, 31, 10, 4, "P", &InputDeck::P, "m", "m", "propeller pitch");
  c[n++] = real(6, 41, 10, 4, "AEA0", &InputDeck::AEA0, "-", "-", "expanded blade area ratio");
  c[n++] = real(6, 51, 10, 4, "c075", &InputDeck::c075, "m", "m", "blade section chord at r/R = 0.75; estimated only when IJ > 1",
                N::Estimated);
  c[n++] = real(6, 61, 10, 4, "tc075", &InputDeck::tc075, "-", "-",
                "blade section thickness-to-chord ratio at r/R = 0.75; estimated only when IJ > 1", N::Estimated);
  c[n++] = scaled(
      defaulted(real(6, 71, 10, 4, "kprop", &InputDeck::kprop, "mm", "m", "propeller surface roughness"), 0.03f),
      1000.0);
  // K7 to K9
  {
    // notPositive is left at UsedAsRead, so no default stands in for a missing number of points.
    DeckField f;
    f.card = 7, f.first = 1, f.last = 2, f.edit = FieldEdit::Integer, f.width = 2;
    f.symbol = "IJ", f.meaning = "number of points of the open-water diagram, 1 to 13";
    f.integer = &InputDeck::IJ;
    c[n++] = f;
  }
  // All 13 points are entered whatever IJ a deck has, since the table is the same for every deck;
  // code that walks it has to skip the points from IJ on, as deckQuantities does.
  for (int i = 1; i <= kMaxDiagramPoints; ++i) c[n++] = point(7, i, kJo, &InputDeck::Jo, "advance ratio");
  for (int i = 1; i <= kMaxDiagramPoints; ++i) c[n++] = point(8, i, kKTm, &InputDeck::KTm, "model thrust coefficient");
  for (int i = 1; i <= kMaxDiagramPoints; ++i)
    c[n++] = point(9, i, kKQm10, &InputDeck::KQm10, "ten times the model torque coefficient");
  return c;
}

// Being constexpr, the table exists before any dynamic initialisation and is never modified, so
// references and pointers into it stay valid for the whole run.
constexpr std::array<DeckField, kDeckFieldCount> kCatalogue = build();

}  // namespace

const std::array<DeckField, kDeckFieldCount>& deckCatalogue() { return kCatalogue; }

// Compares the characters exactly, case included, and walks the table from the start. The result
// points into the static table, so the caller must not free it and has to test it for null.
const DeckField* deckField(const std::string& symbol) {
  for (const DeckField& f : kCatalogue)
    if (symbol == f.symbol) return &f;
  return nullptr;
}

const char* notPositiveName(NotPositive rule) {
  switch (rule) {
    case NotPositive::UsedAsRead: return "used";
    case NotPositive::Default: return "default";
    case NotPositive::Estimated: return "estimated";
    case NotPositive::Computed: return "computed";
  }
  // Follows the switch for a value that is none of the enumerators, and treats it like UsedAsRead.
  return "used";
}

std::string editDescriptor(const DeckField& field) {
  // The longest descriptor in the table, such as "F10.4", needs 6 characters with its terminator;
  // snprintf would cut a longer one to fit.
  char text[16];
  switch (field.edit) {
    case FieldEdit::Text: std::snprintf(text, sizeof text, "A%d", field.width); break;
    case FieldEdit::Integer: std::snprintf(text, sizeof text, "I%d", field.width); break;
    case FieldEdit::Real: std::snprintf(text, sizeof text, "F%d.%d", field.width, field.decimals); break;
  }
  return text;
}

double& realValue(InputDeck& deck, const DeckField& field) {
  // appendage and diagram are tested first because real is null for those fields. A text or
  // integer field has all three null and must not be passed in: the last line would then go
  // through a null member pointer.
  if (field.appendage != nullptr) return (deck.*field.appendage)[static_cast<std::size_t>(field.index)];
  if (field.diagram != nullptr) return (deck.*field.diagram)[static_cast<std::size_t>(field.index)];
  return deck.*field.real;
}

double realValue(const InputDeck& deck, const DeckField& field) {
  // The const is cast away only to share the lookup above; the value is read and returned as a
  // copy, so the deck is not changed.
  return realValue(const_cast<InputDeck&>(deck), field);
}

}  // namespace zevivad
