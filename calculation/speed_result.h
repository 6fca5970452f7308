#pragma once
// The results of one speed: 27 doubles in the fixed order of the scratch
// file. Resistance coefficients are plain fractions; the report shows eight
// of them times 1000. With a single-point diagram the propeller fields (J,
// KT, KQ, etaO, etaD, N, PD, kn, Nk, kp, PDk) hold 0.

#include <array>

namespace zevivad {

struct SpeedResult {
  double V = 0;     //  1 speed, knots
  double Fn = 0;    //  2 Froude number
  double CF = 0;    //  3 frictional resistance coefficient
  double CPV = 0;   //  4 viscous pressure (form) resistance coefficient
  double CA = 0;    //  5 correlation allowance
  double CW = 0;    //  6 wave resistance coefficient
  double CPB = 0;   //  7 bulb pressure resistance coefficient
  double CPT = 0;   //  8 immersed transom pressure resistance coefficient
  double CAPP = 0;  //  9 appendage and bow-thruster resistance coefficient
  double CT = 0;    // 10 total resistance coefficient
  double w = 0;     // 11 wake fraction
  double t = 0;     // 12 thrust deduction fraction
  double J = 0;     // 13 advance ratio at the operating point
  double KT = 0;    // 14 full-scale thrust coefficient
  double KQ = 0;    // 15 full-scale torque coefficient
  double etaH = 0;  // 16 hull efficiency
  double etaO = 0;  // 17 open-water efficiency
  double etaR = 0;  // 18 relative rotative efficiency
  double etaD = 0;  // 19 propulsive efficiency
  double RT = 0;    // 20 total resistance, kN
  double PE = 0;    // 21 effective power, kW
  double N = 0;     // 22 propeller revolutions, 1/min
  double PD = 0;    // 23 delivered power, kW
  double kn = 0;    // 24 revolutions correction factor
  double Nk = 0;    // 25 corrected revolutions, 1/min
  double kp = 0;    // 26 delivered-power correction factor
  double PDk = 0;   // 27 corrected delivered power, kW
};

inline constexpr int kSpeedResultFields = 27;

// Symbol, unit ("-" for a ratio) and meaning of each field, in
// scratch-file order.
struct SpeedResultField {
  const char* symbol;
  const char* unit;
  const char* meaning;
};

inline constexpr SpeedResultField kSpeedResultFieldInfo[kSpeedResultFields] = {
    {"V", "kn", "speed"},
    {"Fn", "-", "Froude number"},
    {"CF", "-", "frictional resistance coefficient"},
    {"CPV", "-", "viscous pressure (form) resistance coefficient"},
    {"CA", "-", "correlation allowance"},
    {"CW", "-", "wave resistance coefficient"},
    {"CPB", "-", "bulb pressure resistance coefficient"},
    {"CPT", "-", "immersed transom pressure resistance coefficient"},
    {"CAPP", "-", "appendage and bow-thruster resistance coefficient"},
    {"CT", "-", "total resistance coefficient"},
    {"w", "-", "wake fraction"},
    {"t", "-", "thrust deduction fraction"},
    {"J", "-", "advance ratio at the operating point"},
    {"KT", "-", "full-scale thrust coefficient"},
    {"KQ", "-", "full-scale torque coefficient"},
    {"etaH", "-", "hull efficiency"},
    {"etaO", "-", "open-water efficiency"},
    {"etaR", "-", "relative rotative efficiency"},
    {"etaD", "-", "propulsive efficiency"},
    {"RT", "kN", "total resistance"},
    {"PE", "kW", "effective power"},
    {"N", "1/min", "propeller revolutions"},
    {"PD", "kW", "delivered power"},
    {"kn", "-", "revolutions correction factor"},
    {"Nk", "1/min", "corrected revolutions"},
    {"kp", "-", "delivered-power correction factor"},
    {"PDk", "kW", "corrected delivered power"},
};

// The record's fields in scratch-file order.
inline std::array<double*, kSpeedResultFields> fieldsInOrder(SpeedResult& r) {
  return {&r.V,  &r.Fn,   &r.CF,   &r.CPV,  &r.CA,   &r.CW, &r.CPB, &r.CPT, &r.CAPP,
          &r.CT, &r.w,    &r.t,    &r.J,    &r.KT,   &r.KQ, &r.etaH, &r.etaO, &r.etaR,
          &r.etaD, &r.RT, &r.PE,   &r.N,    &r.PD,   &r.kn, &r.Nk,   &r.kp,   &r.PDk};
}

inline std::array<double, kSpeedResultFields> valuesInOrder(const SpeedResult& r) {
  return {r.V,  r.Fn, r.CF, r.CPV, r.CA, r.CW, r.CPB, r.CPT, r.CAPP,
          r.CT, r.w,  r.t,  r.J,   r.KT, r.KQ, r.etaH, r.etaO, r.etaR,
          r.etaD, r.RT, r.PE, r.N, r.PD, r.kn, r.Nk,  r.kp,   r.PDk};
}

}  // namespace zevivad
