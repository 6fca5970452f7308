#pragma once
// A field of the cards K1 to K9 as JSON, the one shape every way in uses:
// /api/catalogue, zevivad-check --json (with what the deck holds there) and
// the Python module's catalogue() and fields(). Keys in camelCase.
//
//   catalogueRowJson(B) -> {"name": "B", "card": "K3", "first": 21, "last": 30,
//     "edit": "F10.0", "kind": "real", "unit": "m", "usedUnit": "m",
//     "meaning": "breadth ...", "notPositive": "error", "default": null,
//     "typedPerUsed": 1, "point": null, "study": true}

#include <string>

#include <nlohmann/json.hpp>

#include "deck/deck_catalogue.h"

namespace zevivad {

// "K3"; empty for card 0.
std::string cardName(int card);

nlohmann::ordered_json catalogueRowJson(const DeckField& field);

// {"fields": [every field's row, in the catalogue's order], "results":
// [each result of a speed in the scratch file's order: {"name": "PDk",
// "unit": "kW", "column": "PDk_kW"}]} and a line end.
std::string catalogueJson();

}  // namespace zevivad
