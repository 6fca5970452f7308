#pragma once
// The speeds of a range evaluated ahead on worker threads and handed over
// in order on the calling thread, exactly as the plain loop
//
//   for (double Vms = range.VmsFirst; range.admits(Vms); Vms = range.next(Vms)) {
//     const SpeedEvaluation e = calculation.evaluate(Vms);
//     std::string text;
//     form(e, text);
//     if (Status s = take(e.result, text)) return s;
//   }
//
// hands them over, and ending where it ends. A worker evaluates its speeds
// on its own copy of the calculation with the floating-point traps masked
// and the faults of the mathematical functions caught: a speed during which
// any trapped exception was raised, or a function faulted, is evaluated
// once more on the calling thread in its turn, under the run's own traps,
// where its fault ends the run as the loop's would. The first speed is
// always evaluated on the calling thread, so the state it leaves behind
// (the computed correlation allowance) is the calculation's as in the loop.
//
// form runs on the worker threads, several at once: it may only read the
// evaluation and append to the text. take runs on the calling thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "calculation/calculation.h"
#include "deck/speed_range.h"
#include "files/failure.h"

namespace zevivad {

using SpeedTextForm = std::function<void(const SpeedEvaluation& evaluation, std::string& out)>;
using SpeedTextTake = std::function<Status(const SpeedResult& result, std::string_view text)>;

// Worker threads worth starting for a range of that many speeds on this
// machine: none for a range shorter than kShortestRangeAhead, where
// starting them costs more than they save.
inline constexpr std::int64_t kShortestRangeAhead = 1024;
int speedWorkersFor(std::int64_t speedCount);
int speedWorkersFor(const SpeedRange& range);
// The most worker threads speedWorkersFor gives: four unless set. A process
// that leaves a run by a jump out of the fault handler, where no thread
// could be stopped, sets 0.
void setMostSpeedWorkers(int workers);

Status evaluateSpeedsAhead(Calculation& calculation, const SpeedRange& range, int workers, const SpeedTextForm& form,
                           const SpeedTextTake& take);

}  // namespace zevivad
