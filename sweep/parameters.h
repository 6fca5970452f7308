#pragma once
// The parameters of a study: NAME=FROM:TO:STEP or NAME=v1,v2,..., where NAME
// is the symbol of a numeric field of K1 to K6 or several tied by '+'
// (TF+TA=9:11:0.5 for an even-keel draught). The values of a range are
// FROM + i x STEP for i = 0, 1, ... while not above TO, formed exactly in
// decimal, never by adding binary steps:
//
//   B=30:34:1        -> 30, 31, 32, 33, 34
//   TF+TA=9:11:0.5   -> 9.0, 9.5, 10.0, 10.5, 11.0
//   P=4.2:5.0:0.3    -> 4.2, 4.5, 4.8
//   P=4.5,4.8,5.1    -> 4.5, 4.8, 5.1 (as written)

#include <optional>
#include <string>
#include <vector>

#include "deck/deck_catalogue.h"

namespace zevivad {

struct Parameter {
  std::string name;                     // as written, "TF+TA"
  std::vector<const DeckField*> fields;  // the fields it sets
  std::vector<std::string> values;      // decimal texts
};

// Nothing, or the one-line message of the mistake.
std::optional<std::string> parseParameter(const std::string& text, Parameter& out);

// Whether text is a decimal number: [sign] digits [. digits] or [sign] . digits.
bool isDecimal(const std::string& text);

}  // namespace zevivad
