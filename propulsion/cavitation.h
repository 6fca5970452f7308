#pragma once
// Cavitation corrections of the delivered power and the revolutions: the
// thrust loading over the cavitation number at the shaft centre, against a
// limit set by the blade area ratio and the blade number. Propellers of 4
// or 5 blades with AE/A0 from 0.749 to 1.051 loaded beyond the limit get
// kn, kp > 1; all others 1.

#include "run/input_deck.h"
#include "run/speed_result.h"

namespace zevivad {

// Sets kn and kp of the record from its J, KT and w at the speed Vms.
void applyCavitationCorrection(double Vms, const InputDeck& deck, SpeedResult& result);

}  // namespace zevivad
