#pragma once
// Every field of the cards K1 to K9 in one table: where it stands, how it
// is edited, what it means, its units as typed and as used, and what a
// blank, zero or negative value becomes. The deck reader reads the cards by
// this table and completeInputDeck completes them by it; the deck check,
// the trace and the sweep take every fact of a field from it, and the man
// page's card tables say the same.
//
//   K2 1-10 F10.4 rho  t/m3        water density        1.025 when 0 or less
//   K2 11-20 F10.4 nu  1e-6 m2/s   kinematic viscosity  1.1907 when 0 or less, / 1e6
//   K7 3-8  F6.3  Jo(1) -          advance ratio of point 1
//
// On K7 to K9 the table holds all 13 points; a deck reads the first IJ.

#include <array>
#include <cstdint>
#include <string>

#include "deck/input_deck.h"

namespace zevivad {

enum class FieldEdit { Text, Integer, Real };

// What the calculation makes of a value that is blank, zero or negative.
enum class NotPositive {
  UsedAsRead,  // nothing: the value is used as read
  Default,     // a default replaces it
  Estimated,   // an estimate of the method replaces it
  Computed,    // the correlation allowance is computed instead
};

struct DeckField {
  int card = 0;   // 1 ... 9
  int first = 0;  // columns, counted from 1, when no comma moves them
  int last = 0;
  FieldEdit edit = FieldEdit::Real;
  int width = 0;
  int decimals = 0;
  const char* symbol = "";    // "rho", "SAPP1", "Jo(3)"
  const char* unit = "-";     // as typed
  const char* usedUnit = "-";  // as the calculation holds it
  const char* meaning = "";
  NotPositive notPositive = NotPositive::UsedAsRead;
  // For NotPositive::Default, what a value of 0 or less becomes: the
  // method's single-precision constant, widened to double (fitDegree: 4).
  float defaultValue = 0.0f;
  // The value used is the value as typed divided by this: 1e6 for nu
  // (typed in 1e-6 m2/s), 1000 for ks and kprop (typed in mm) and for CA
  // (typed x 1000); 1 for every other field.
  double typedPerUsed = 1.0;

  // Where the value lands in the InputDeck: one of these.
  std::string InputDeck::*text = nullptr;
  std::int32_t InputDeck::*integer = nullptr;
  double InputDeck::*real = nullptr;
  std::array<double, 3> InputDeck::*appendage = nullptr;
  std::array<double, kMaxDiagramPoints> InputDeck::*diagram = nullptr;
  int index = 0;  // in appendage or diagram, from 0

  bool isDiagramPoint() const { return diagram != nullptr; }
};

inline constexpr int kDeckFieldCount = 3 + 7 + 8 + 8 + 8 + 9 + (1 + 13) + 13 + 13;

const std::array<DeckField, kDeckFieldCount>& deckCatalogue();

// The field of that symbol ("B", "Jo(3)"), or none.
const DeckField* deckField(const std::string& symbol);

// "A30", "I10", "F10.4".
std::string editDescriptor(const DeckField& field);

// What a blank, zero or negative value becomes, as the companions name it:
// "used" (as read), "default", "estimated" or "computed".
const char* notPositiveName(NotPositive rule);

// The field's place in a deck (for real fields).
double& realValue(InputDeck& deck, const DeckField& field);
double realValue(const InputDeck& deck, const DeckField& field);

}  // namespace zevivad
