#pragma once
// The trace of a deck: every quantity of the method by its symbol, in the
// order the calculation settles it, as zevivad-trace writes it, as text or
// as JSON:
//
//   {"deck": "ship.dat", "objectTitle": "KONTEJNERSKI BROD 205 M",
//    "calculationTitle": "...", "quantities": [{"name", "value", "unit", "group",
//    "meaning"}, ...], "speeds": [{"V": 22, "quantities": [...]}],
//    "failure": null}
//
// A fault ends the process; the JSON text then closes with the failure's
// code, report and stage (Output::setFailureAtTermination).

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "companion/output.h"
#include "companion/prepared_deck.h"

namespace zevivad {

// Which speeds of the deck's range are traced: those of the knots wanted
// (each within 1e-9 kn of one), all when none is; or the mistake
// "24.3 kn is not a speed of the deck's range (14 to 22 kn by 1)".
std::variant<std::vector<bool>, std::string> tracedSpeeds(const LoadedDeck& loaded,
                                                          const std::vector<double>& wantedKnots);

// The trace of the speeds traced (tracedSpeeds) to out, the range computed
// as zevivad computes it; a fit that fails ends the trace with that end.
std::optional<DeckEnd> writeTrace(Output& out, bool json, const std::string& deckName, const LoadedDeck& loaded,
                                  const std::vector<bool>& traced);

}  // namespace zevivad
