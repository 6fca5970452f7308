#pragma once
// The per-speed results as a table for other tools: one column per field of
// the scratch file, in its order, headed by the symbol and its unit
// (V_kn, Fn, CF, ..., RT_kN, PE_kW, N_1/min, PD_kW, kn, Nk_1/min, kp, PDk_kW).
// Every value is written as the scratch file holds it, in the free number
// form of 16 significant digits, so a reader gets back exactly the number
// the report was printed from:
//
//   V 14 kn         -> "14.000000000000000"
//   CF 0.001491...  -> "1.491097734411553E-003"

#include <string>

#include "calculation/speed_result.h"

namespace zevivad {

// A title of the deck (an A30 text) without its trailing blanks.
std::string titleText(const std::string& a30);

// "V_kn,Fn,...,PDk_kW" (no line end).
std::string resultsCsvHeader();

// The header of one field: "RT_kN", "Fn".
std::string resultsColumnName(int field);

// The factor a table shows a field by, as the report's pages do: the
// resistance coefficients times 1000, KQ times 10 (as 10 KQ, the
// diagram's), every other as it is; and the field's heading so scaled:
//   CF  -> 1000, "CF·10³"     KQ -> 10, "10KQ"     etaD -> 1, "ηD"
double resultsShownScale(int field);
std::string resultsHeading(int field);

// "v1,v2,...,v27" appended to out (each value's free number form).
void appendResultsCsvValues(std::string& out, const SpeedResult& result);

// The value as the scratch file holds it: its free number form read back
// (x itself when that is beyond the range of a double).
double storedValue(double x);

// The record as the scratch file holds it.
SpeedResult storedResult(const SpeedResult& result);

// Whether a value of the record has a free number form that reads back
// beyond the range of a double (the largest doubles round up to 16
// digits), which ends the program when its report reads the speeds back.
bool readsBackBeyondRange(const SpeedResult& result);

}  // namespace zevivad
