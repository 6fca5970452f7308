/*
 * Turns floating-point exceptions and explicitly reported faults into one call of a handler. Once
 * the traps are enabled, a trapped operation raises SIGFPE, whose code is mapped to a fault and
 * passed to raiseMathFault. That function tries the thread's handler, then the process-wide one,
 * and aborts if neither takes control away. The scoped classes mask traps for a while and restore
 * the saved state on destruction, so they must be destroyed in reverse order.
 */
#include "numeric/floating_point.h"

#include <fenv.h>
#include <signal.h>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace zevivad {
namespace {

MathFaultHandler currentHandler = nullptr;
thread_local MathFaultHandler threadHandler = nullptr;

void onFloatingPointSignal(int, siginfo_t* info, void*) {
  MathFault fault = MathFault::Invalid;
  switch (info->si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV:
      fault = MathFault::DivideByZero;
      break;
    case FPE_FLTOVF:
      fault = MathFault::Overflow;
      break;
    default:
      fault = MathFault::Invalid;
      break;
  }
  raiseMathFault(fault, nullptr);
}

}  // namespace

void setMathFaultHandler(MathFaultHandler handler) { currentHandler = handler; }

namespace {
[[noreturn]] void throwTrialFault(MathFault, const char*) { throw detail::TrialFault{}; }
}  // namespace

// Saves the previous handler as well as the traps, so trials can nest. With the traps masked, the
// throwing handler is reached by direct calls of raiseMathFault, not from the signal handler.
TrialComputation::TrialComputation() : traps_(fegetexcept()), handler_(threadHandler) {
  threadHandler = throwTrialFault;
  fedisableexcept(FE_ALL_EXCEPT);
}

TrialComputation::~TrialComputation() {
  threadHandler = handler_;
  // Flags raised while masked are cleared before unmasking; a pending one could otherwise trap at
  // a later, unrelated x87 instruction.
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(traps_);
}

namespace detail {
void clearExceptionFlags() { feclearexcept(FE_ALL_EXCEPT); }
bool trappedExceptionRaised() { return fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0; }
}  // namespace detail

void enableFloatingPointTraps() {
  struct sigaction action {};
  action.sa_sigaction = onFloatingPointSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

void raiseMathFault(MathFault fault, const char* function) {
  // A handler that returns does not resume the computation: control falls through to the next one
  // and finally to abort.
  if (threadHandler != nullptr) threadHandler(fault, function);
  if (currentHandler != nullptr) currentHandler(fault, function);
  // No run to end (a unit test, say): say what happened and stop.
  static const char* const names[] = {"invalid", "divide by 0", "overflow", "DOMAIN", "SING", "OVERFLOW", "TLOSS"};
  // Indexed by the enumerator's value, so the names must keep MathFault's order.
  const char* name = names[static_cast<int>(fault)];
  (void)!::write(2, "math fault: ", 12);
  if (function != nullptr) {
    (void)!::write(2, function, std::strlen(function));
    (void)!::write(2, " ", 1);
  }
  (void)!::write(2, name, std::strlen(name));
  (void)!::write(2, "\n", 1);
  std::abort();
}

OverflowTrapMask::OverflowTrapMask()
    : wasEnabled_((fegetexcept() & FE_OVERFLOW) != 0) {
  if (wasEnabled_) fedisableexcept(FE_OVERFLOW);
}

OverflowTrapMask::~OverflowTrapMask() {
  // If overflow was already masked on entry, its flag stays set for the enclosing code to test.
  if (wasEnabled_) {
    feclearexcept(FE_OVERFLOW);
    feenableexcept(FE_OVERFLOW);
  }
}

TrapsMask::TrapsMask() : traps_(fegetexcept()) { fedisableexcept(FE_ALL_EXCEPT); }

TrapsMask::~TrapsMask() {
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(traps_);
}

}  // namespace zevivad
