#pragma once
// One run of the program, start to end:
//   1  the prompt " Datoteka: " and the deck name (30 columns, trimmed; a
//      blank reply falls back to the first command-line argument, then to
//      the question "UNIT 1? " until a name is typed);
//   2  the deck, "ZEVIVAD.TMP" and "ZEVIVAD.PRT" opened without clearing;
//   3  cards K1 to K9, the check of IJ, the defaults (and the refusal of a
//      speed range that never ends);
//   4  the speed-independent phase: hull form, blade section and open-water
//      fits, hull coefficients, propulsion factors, scale correction,
//      wave-resistance anchors;
//   5  the speed loop, one record per speed appended to the scratch file;
//   6  the report; "Stop - Program terminated." and exit status 0.
// A run-time failure ends the run at once with its report on the error
// output, every file closed with what is buffered written, and status 1,
// 129, 131 or 132.

#include <optional>

#include "calculation/calculation.h"
#include "files/failure.h"
#include "files/platform.h"

namespace zevivad {

// How a run ended, for a caller that must tell the ends apart without
// reading the console: through, a deck the program refuses with a console
// message (IJ outside 1 ... 13, a speed range that never ends, a diagram
// that cannot be fitted), or a run-time failure with its code.
struct RunEnd {
  enum class Kind { Through, PointCount, NeverEndingRange, FailedFit, Failure };
  Kind kind = Kind::Through;
  const char* message = nullptr;  // the refused deck's console text, without its line control
  std::optional<FailureCode> code;
};

// The kind's name: "through", "point-count", "never-ending-range",
// "failed-fit" or "failure".
const char* runEndName(RunEnd::Kind kind);

// Told of what a run computes, for a runner that keeps more of it than the
// program's files (the worker's answer for the page): each step of the
// speed-independent phase (as a CalculationObserver), the calculation once
// that phase is done, then each speed as it is appended. Nothing it does
// changes the run.
class RunWatcher : public CalculationObserver {
 public:
  virtual void prepared(const Calculation& calculation) { (void)calculation; }
  virtual void speedDone(const SpeedEvaluation& speed) { (void)speed; }
};

// Runs the program on the platform; returns the exit status and, when asked,
// how the run ended. Arithmetic and function faults do not return: they end
// the process with their report.
int runProgram(Platform& platform, RunEnd* end = nullptr, RunWatcher* watcher = nullptr);

// Routes the faults of the floating-point environment to the end of the run:
// report on the standard error output, buffered files written, exit.
void installRunFaultHandling();

}  // namespace zevivad
