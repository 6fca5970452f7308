#pragma once
// The input deck: nine fixed-column cards K1 to K9.
//
//   K1  A30 objectTitle, A30 calculationTitle, I10 fitDegree
//   K2  7F10.4 rho, nu (1e-6 m2/s), p0, ks (mm), V1, V2, dV (knots)
//   K3  6F10.4 LPP, LWL, B, TF, TA, LCB; 2F10.2 VOL, S
//   K4  8F10.4 AM, AT, ABT, AW, hB, iE, Cstern, CA (x1000)
//   K5  8F10.4 SAPP1, k21, SAPP2, k22, SAPP3, k23, dTH, CBTO
//   K6  2F5.0 Np, Z; 7F10.4 D, hS, P, AEA0, c075, tc075, kprop (mm)
//   K7  I2 IJ, then IJ F6.3 Jo(1..IJ)
//   K8  F8.3 KTm(1), then F6.3 KTm(2..IJ)
//   K9  F8.3 KQm10(1), then F6.3 KQm10(2..IJ)   (ten times KQ)
//
// The value of diagram point i always ends in column 6i + 2.

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "files/failure.h"
#include "deck/record_reader.h"

namespace zevivad {

inline constexpr int kMaxDiagramPoints = 13;

struct InputDeck {
  std::string deckFileName = std::string(30, ' ');  // as typed at the prompt

  // K1
  std::string objectTitle = std::string(30, ' ');
  std::string calculationTitle = std::string(30, ' ');
  std::int32_t fitDegree = 0;

  // K2: water, roughness, speed range
  double rho = 0;  // t/m3
  double nu = 0;   // m2/s once completed
  double p0 = 0;   // kN/m2, pressure at the free surface less the vapour pressure
  double ks = 0;   // hull roughness, m once completed
  double V1 = 0;   // knots
  double V2 = 0;   // knots
  double dV = 0;   // knots

  // K3: hull
  double LPP = 0;
  double LWL = 0;
  double B = 0;
  double TF = 0;
  double TA = 0;
  double LCB = 0;  // from the aft perpendicular
  double VOL = 0;  // displacement volume
  double S = 0;    // wetted surface, <= 0 for the estimate

  // K4
  double AM = 0;      // midship section area
  double AT = 0;      // immersed transom area
  double ABT = 0;     // transverse bulb area
  double AW = 0;      // waterplane area
  double hB = 0;      // height of the centre of ABT above the base line
  double iE = 0;      // half angle of entrance, degrees; <= 0 for the estimate
  double Cstern = 0;  // stern shape parameter
  double CA = 0;      // correlation allowance (divided by 1000 when completed)

  // K5: the three appendages (SAPPi, k2i) and the bow thruster
  std::array<double, 3> SAPPi{};
  std::array<double, 3> k2i{};
  double dTH = 0;   // bow thruster tunnel diameter
  double CBTO = 0;  // bow thruster opening coefficient

  // K6: propeller
  double Np = 0;     // number of propellers (a real)
  double Z = 0;      // number of blades (a real)
  double D = 0;      // diameter
  double hS = 0;     // shaft centre above the base line
  double P = 0;      // pitch
  double AEA0 = 0;   // expanded blade area ratio
  double c075 = 0;   // chord at r/R = 0.75
  double tc075 = 0;  // thickness-to-chord ratio at r/R = 0.75
  double kprop = 0;  // propeller roughness, m once completed

  // K7 to K9: the open-water diagram
  std::int32_t IJ = 0;
  std::array<double, kMaxDiagramPoints> Jo{};
  std::array<double, kMaxDiagramPoints> KTm{};
  std::array<double, kMaxDiagramPoints> KQm10{};
};

// IJ outside 1 ... 13: K8 and K9 are not read and the deck is not
// completed. The run writes the console message of the kind.
struct DeckError {
  enum class Kind { TooFewPoints, TooManyPoints };  // IJ < 1, IJ > 13
  Kind kind = Kind::TooFewPoints;
};

// The console text of the kind, line-control blank first:
//   TooFewPoints  -> " GRESKA NA KARTICI K7 : IJ < 1"
//   TooManyPoints -> " GRESKA NA KARTICI K7 : IJ > 13"
const char* deckErrorMessage(DeckError error);

using DeckReadResult = std::variant<InputDeck, DeckError, Failure>;

struct DeckField;

// Told of every field as it is read (the failing one included, whose value
// is then not in the deck) with the deck as read so far, and of the rest of
// each card's line, which is never read; for a reader that shows a deck the
// way the program reads it.
class DeckReadListener {
 public:
  virtual ~DeckReadListener() = default;
  virtual void fieldRead(const DeckField& field, const FieldSpan& span, const InputDeck& soFar) = 0;
  virtual void cardEnded(int card, const std::string& rest) = 0;
};

// Reads K1 to K9 field by field as the deck catalogue lists them; deckName
// names the file in failure reports.
DeckReadResult readInputDeck(RecordReader& reader, const std::string& deckName,
                             DeckReadListener* listener = nullptr);

// Defaults and unit conversions, in place, in the fixed order.
void completeInputDeck(InputDeck& deck);

}  // namespace zevivad
