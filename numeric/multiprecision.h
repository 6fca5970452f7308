#pragma once
// The slow path of elementary_functions.h: each function evaluated in
// multiple precision, correctly rounded to a double (ties to even, subnormal
// results as IEEE rounds them), for the rare arguments whose rounding the
// double-double evaluation leaves in doubt and for subnormal results.
//
// Its arguments are those the fast paths hand on: finite; positive for
// log10; for pow a nonzero x (a negative one with a whole y) and |y| below
// 2^64. Each call takes some microseconds (a few for exp and cos, some tens
// for log10 and pow).
//
// The caller's floating-point environment is kept: traps stay as they were
// and no exception flag raised inside is left behind.
//
//   exp(1.0) -> 0x1.5bf0a8b145769p+1,  pow(0x1p-1000, 1.07) -> a subnormal

namespace zevivad::math::multiprecision {

double exp(double x);
double log10(double x);
double pow(double x, double y);
double cos(double x);

}  // namespace zevivad::math::multiprecision
