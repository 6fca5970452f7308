/*
 * Hands each failed domain or range check to raiseMathFault, which must not return.
 */
#include "numeric/checked_math.h"

namespace zevivad::math::detail {

void fault(MathFault kind, const char* function) { raiseMathFault(kind, function); }

}  // namespace zevivad::math::detail
