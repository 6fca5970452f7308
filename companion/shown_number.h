#pragma once
// A value as a person reads it: the shortest decimal that reads back to the
// double; a double that is a single-precision constant of the method
// widened (a default) as the shortest decimal of that constant, as the
// method states it.
//
//   shownNumber(99.0469970703125)     -> "99.047"    (99.047 in binary32)
//   shownNumber(0.1)                  -> "0.1"
//   shownNumber(0.00015000000596046448) -> "0.00015000000596046448"
//   shownNumber(1.1907e-06)           -> "1.1907e-06"

#include <string>

namespace zevivad {

std::string shownNumber(double x);

// A value with so many decimals, as the companions' texts and messages
// write a power, a revolution or a length:
//   fixedDecimals(17604.663, 1) -> "17604.7"
//   fixedDecimals(5.8356, 4)    -> "5.8356"
std::string fixedDecimals(double x, int decimals);

}  // namespace zevivad
