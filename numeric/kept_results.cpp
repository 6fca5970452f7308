/*
 * Holds one flag per thread, which is set and never cleared.
 */
#include "numeric/kept_results.h"

namespace zevivad {
namespace {

thread_local bool kept = false;

}  // namespace

bool keepingResults() { return kept; }

void keepResults() { kept = true; }

}  // namespace zevivad
