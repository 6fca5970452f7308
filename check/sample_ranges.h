#pragma once
// The ranges commonly quoted for the data sample of the method's
// statistical regression, by ship type: the highest Froude number, and the
// prismatic coefficient, L/B and B/T from-to. They are the ranges of the
// ships the regression was fitted to, quoted as a guide, not limits of
// validity; the sample was later widened.
//
//   tankers, bulk carriers       Fn 0.24  CP 0.73-0.85  L/B 5.1-7.1  B/T 2.4-3.2
//   trawlers, coasters, tugs     Fn 0.38  CP 0.55-0.65  L/B 3.9-6.3  B/T 2.1-3.0
//   container ships, destroyers  Fn 0.45  CP 0.55-0.67  L/B 6.0-9.5  B/T 3.0-4.0
//   cargo liners                 Fn 0.30  CP 0.56-0.75  L/B 5.3-8.0  B/T 2.4-4.0
//   ro-ro ships, car ferries     Fn 0.35  CP 0.55-0.67  L/B 5.3-8.0  B/T 3.2-4.0

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zevivad {

struct SampleRange {
  const char* type;
  double FnMax;
  double CPMin, CPMax;
  double LBMin, LBMax;
  double BTMin, BTMax;
};

inline constexpr int kSampleRangeTypes = 5;
extern const std::array<SampleRange, kSampleRangeTypes> kSampleRanges;

// The deck's four quantities against the ranges: Fn at the last speed, CP,
// L/B and B/T of the check.
struct SampleQuantities {
  double Fn = 0, CP = 0, LB = 0, BT = 0;
};

// One quantity of one type: its value, the range (from 0 for Fn) and
// whether the value lies within it.
struct SampleComparison {
  const char* name;  // "Fn", "CP", "L/B", "B/T"
  double value, low, high;
  bool inside;
};

// The four comparisons of each type, in the table's order.
std::vector<std::array<SampleComparison, 4>> compareWithSample(const SampleQuantities& q);

// The note of the check (code sample-range): the types whose every range
// holds the deck, or, when none does, the type nearest (fewest quantities
// outside, the first in the table's order on a tie) and each quantity
// outside with its value and the range.
//   "Fn 0.252, CP 0.663, L/B 6.41 and B/T 3.20 lie within the data sample's
//    ranges for cargo liners; container ships, destroyers"
std::string sampleRangeNote(const SampleQuantities& q);

// Whether some type's every range holds the quantities.
bool insideTheSample(const SampleQuantities& q);

}  // namespace zevivad
