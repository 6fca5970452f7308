#pragma once
// The constants and tables of elementary_functions.cpp, written by
// tools/elementary_tables.py from 300-bit values: each double-double is the
// value rounded to nearest in two steps, hi then lo.

#include "numeric/double_double.h"

namespace zevivad::math::tables {

// exp: 4096 / ln 2 and ln 2 / 4096 in pieces; 2^(j/64) and 2^(j/4096).
extern const double kLn2By4096[3];
extern const double kInvLn2Times4096;
extern const DoubleDouble kExp2By64[64];
// The quick evaluation's: ln 2 / 128 as a 34-bit head and a tail; 2^(j/128)
// as a 28-bit head and a tail.
extern const double kLn2By128[2];
extern const double kInvLn2Times128;
extern const double kExp2By128Head[128];
extern const double kExp2By128Tail[128];
extern const DoubleDouble kExp2By4096[64];

// log: ln 2 as a head exact in e * head and a tail; 1 / ln 10.
extern const double kLn2Head;
extern const DoubleDouble kLn2Tail;
extern const DoubleDouble kInvLn10;
// First reduction, by the mantissa's top seven bits i: c1[i], of 20 bits,
// and -ln c1[i].
extern const double kLogReciprocal1[128];
extern const DoubleDouble kLogMinusLn1[128];
// Second reduction, by k = round(r1 * 2^15) in -260 ... 260 at k + 260.
extern const double kLogReciprocal2[521];
extern const DoubleDouble kLogMinusLn2[521];
extern const DoubleDouble kThird;
extern const DoubleDouble kSixth;
extern const DoubleDouble kOneBy24;
extern const DoubleDouble kOneBy120;

// cos: pi / 2 in pieces, 2 / pi; sin and cos of j / 64 for j = 0 ... 51.
extern const double kHalfPi[4];
extern const double kTwoByPi;
extern const DoubleDouble kSinOfJBy64[52];
extern const DoubleDouble kCosOfJBy64[52];

}  // namespace zevivad::math::tables
