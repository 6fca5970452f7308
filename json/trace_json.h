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

#include "cli/output.h"
#include "companion/prepared_deck.h"

namespace zevivad {

// The trace of the speeds traced to out, the range computed as zevivad
// computes it, then each speed between the deck's own (V in knots times
// the knot, as the program converts its first speed; "speed": 0 in a
// fault's place); a fit that fails ends the trace with that end.
std::optional<DeckEnd> writeTrace(Output& out, bool json, const std::string& deckName, const LoadedDeck& loaded,
                                  const TracedSpeeds& traced);

}  // namespace zevivad
