#include "numeric/floating_point.h"

#include <fenv.h>
#include <signal.h>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

// Traps are unmasked with the C library's extension where it has one
// (glibc); elsewhere (Windows' runtime) the faults are found by their flags.
#if defined(__GLIBC__) && !defined(ZEVIVAD_WITHOUT_TRAPS)
#define ZEVIVAD_TRAPS 1
#endif

namespace zevivad {
namespace {

#ifdef ZEVIVAD_TRAPS
int enabledTraps() { return fegetexcept(); }
void maskTraps() { fedisableexcept(FE_ALL_EXCEPT); }
#else
int enabledTraps() { return 0; }
void maskTraps() {}
#endif

MathFaultHandler currentHandler = nullptr;
thread_local MathFaultHandler threadHandler = nullptr;

constexpr int kRunTraps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Unmasks the traps; -1 where the processor has none. A build for testing
// the flag checks on a processor that has them behaves as one without.
int unmaskTraps(int traps) {
#ifdef ZEVIVAD_TRAPS
  return feenableexcept(traps);
#else
  (void)traps;
  return -1;
#endif
}

#ifdef ZEVIVAD_TRAPS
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
#endif

}  // namespace

void setMathFaultHandler(MathFaultHandler handler) { currentHandler = handler; }

namespace {
[[noreturn]] void throwTrialFault(MathFault, const char*) { throw detail::TrialFault{}; }
}  // namespace

// A fault raised before the trial (found by its flag) ends the run before
// the trial begins, as its trap would have; the trial's end clears the flags.
TrialComputation::TrialComputation()
    : traps_((checkFloatingPointFlags(), enabledTraps())), handler_(threadHandler), flagChecks_(detail::flagChecks) {
  threadHandler = throwTrialFault;
  detail::flagChecks = false;
  maskTraps();
}

TrialComputation::~TrialComputation() {
  threadHandler = handler_;
  feclearexcept(FE_ALL_EXCEPT);
  if (traps_ != 0) unmaskTraps(traps_);
  detail::flagChecks = flagChecks_;
}

RunComputation::RunComputation(MathFaultHandler handler)
    : traps_(enabledTraps()), handler_(currentHandler), threadHandler_(threadHandler), flagChecks_(detail::flagChecks) {
  threadHandler = nullptr;
  currentHandler = handler;
  enableFloatingPointTraps();
}

RunComputation::~RunComputation() {
  maskTraps();
  feclearexcept(FE_ALL_EXCEPT);
  if (traps_ != 0) unmaskTraps(traps_);
  currentHandler = handler_;
  threadHandler = threadHandler_;
  detail::flagChecks = flagChecks_;
}

namespace detail {
constinit thread_local bool flagChecks = false;

void clearExceptionFlags() { feclearexcept(FE_ALL_EXCEPT); }
bool trappedExceptionRaised() { return fetestexcept(kRunTraps) != 0; }

void faultFromFlags() {
  const int raised = fetestexcept(kRunTraps);
  if (raised == 0) return;
  feclearexcept(raised);
  const MathFault fault = (raised & FE_DIVBYZERO) != 0 ? MathFault::DivideByZero
                          : (raised & FE_OVERFLOW) != 0 ? MathFault::Overflow
                                                        : MathFault::Invalid;
  raiseMathFault(fault, nullptr);
}
}  // namespace detail


void enableFloatingPointTraps() {
#ifdef ZEVIVAD_TRAPS
  struct sigaction action {};
  action.sa_sigaction = onFloatingPointSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
#endif
  feclearexcept(FE_ALL_EXCEPT);
  // Where the processor cannot trap, the flags are tested instead.
  detail::flagChecks = unmaskTraps(kRunTraps) == -1;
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

TrapsMask::TrapsMask() : traps_((checkFloatingPointFlags(), enabledTraps())), flagChecks_(detail::flagChecks) {
  detail::flagChecks = false;
  maskTraps();
}

TrapsMask::~TrapsMask() {
  feclearexcept(FE_ALL_EXCEPT);
  if (traps_ != 0) unmaskTraps(traps_);
  detail::flagChecks = flagChecks_;
}

}  // namespace zevivad
