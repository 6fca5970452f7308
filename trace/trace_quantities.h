#pragma once
// Every quantity of the method by its symbol, as the calculation holds it,
// in the order it is computed: the completed deck, then each step of the
// speed-independent phase, then each step of a speed. Nothing is computed
// here but the forces of the resistance components (each coefficient as
// the total resistance is formed from CT).

#include <string>
#include <vector>

#include "calculation/calculation.h"

namespace zevivad {

struct Quantity {
  std::string name;
  double value = 0;
  const char* unit = "-";
  const char* group = "";
  const char* meaning = "";
};

// The deck's fields as the calculation uses them (defaults applied, each in
// its unit as used), in the catalogue's order, with the catalogue's units
// and meanings; of the diagram the points the deck holds.
std::vector<Quantity> deckQuantities(const InputDeck& deck);

// What a step of the phase has just settled.
std::vector<Quantity> phaseQuantities(CalculationObserver::PhaseStep step, const Calculation& calculation);

// What a step of a speed has just settled.
std::vector<Quantity> speedQuantities(CalculationObserver::SpeedStep step, const SpeedEvaluation& speed,
                                      const Calculation& calculation);

}  // namespace zevivad
