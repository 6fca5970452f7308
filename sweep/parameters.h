#pragma once
// The parameters of a study: NAME=FROM:TO:STEP or NAME=v1,v2,..., where NAME
// is the symbol of a numeric field of K1 to K6 or several tied by '+'
// (TF+TA=9:11:0.5 for an even-keel draught), or a scale of the hull: xL,
// xB or xT, a factor on its lengths, breadth or draughts and on every field
// that follows from them, so that its form coefficients stay:
//
//   xL  LWL, LPP, LCB, AW, VOL
//   xB  B, AM, AT, ABT, AW, VOL
//   xT  TF, TA, hB, AM, AT, ABT, VOL
//
// (and a typed S by the ratio of the method's estimates of S); or PD, the
// pitch ratio, which sets P = PD x D of the variant. The values
// of a range are FROM + i x STEP for i = 0, 1, ... while not above TO,
// formed exactly in decimal, never by adding binary steps:
//
//   B=30:34:1        -> 30, 31, 32, 33, 34
//   TF+TA=9:11:0.5   -> 9.0, 9.5, 10.0, 10.5, 11.0
//   P=4.2:5.0:0.3    -> 4.2, 4.5, 4.8
//   P=4.5,4.8,5.1    -> 4.5, 4.8, 5.1 (as written)

#include <optional>
#include <string>
#include <vector>

#include "companion/decimal_text.h"
#include "deck/deck_catalogue.h"

namespace zevivad {

struct Parameter {
  std::string name;                     // as written, "TF+TA"
  std::vector<const DeckField*> fields;  // the fields it sets, or a scale multiplies
  std::vector<std::string> values;      // decimal texts
  char scale = 0;                       // 'L', 'B' or 'T' for xL, xB, xT; 0 for fields
  bool pitchRatio = false;              // PD: sets P = PD x D of the variant
};

// The field of K1 to K6 of that symbol that a study may set, or none.
const DeckField* sweepField(const std::string& symbol);

// The names a study takes besides the fields, each with what it varies:
// the scales of the hull xL, xB and xT, and the pitch ratio PD.
struct StudyScale {
  const char* name;
  const char* meaning;
};
extern const StudyScale kStudyScales[4];



// Nothing, or the one-line message of the mistake.
std::optional<std::string> parseParameter(const std::string& text, Parameter& out);

// Whether text is a decimal number: [sign] digits [. digits] or [sign] . digits.
bool isDecimal(const std::string& text);

}  // namespace zevivad
