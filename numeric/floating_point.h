#pragma once
// The floating-point environment of a run. Invalid operations, divisions by
// zero and overflows of the basic operations trap and end the run; underflow,
// denormal operands and inexact results do not. The mathematical functions of
// checked_math.h report their own faults through the same path, so no
// formula of the method ever checks anything itself.
//
// A processor that cannot trap (trapping is optional on ARM, and most cores
// leave it out) raises the same exception flags without stopping. There the
// run tests the flags instead, at every point where a fault left running
// would first change what the run does or writes: on entry to each checked
// function (before its own domain checks see an infinity or a NaN), before
// each record is written, and where a trial begins. The fault found is the
// one a trap would have stopped at: a division by zero or an overflow comes
// before the invalid operations that its infinity makes (inf - inf, 0 * inf,
// comparisons of a NaN), so with several flags raised the division by zero
// ends the run, then the overflow, then the invalid operation.

namespace zevivad {

enum class MathFault {
  Invalid,         // basic operation: invalid (0/0, inf - inf, ...)
  DivideByZero,    // basic operation: finite / 0
  Overflow,        // basic operation: result too large for a double
  Domain,          // function argument outside its domain
  Singularity,     // function pole
  ResultOverflow,  // function result too large
  TotalLoss,       // function argument too large for any precision
};

// Called with the fault and, for the function faults, the function's name
// ("sqrt", "pow", "log10", "exp", "cos"); must not return. It may be called
// from a signal handler, so it may only use async-signal-safe operations.
using MathFaultHandler = void (*)(MathFault fault, const char* function);

void setMathFaultHandler(MathFaultHandler handler);

// While alive, the calling thread computes a trial whose faults must not
// end the run: its traps are masked and the function faults raised on it
// are exceptions, which withoutFault catches. The thread's traps and
// handler are as before once it is gone, its exception flags cleared.
class TrialComputation {
 public:
  TrialComputation();
  ~TrialComputation();
  TrialComputation(const TrialComputation&) = delete;
  TrialComputation& operator=(const TrialComputation&) = delete;

 private:
  int traps_;
  MathFaultHandler handler_;
  bool flagChecks_;
};

// While alive, the calling thread computes as a run of its own, whatever
// trial or mask is around it: its faults go to the handler (which must not
// return, and may throw where no trap brings them: on Windows), found as
// enableFloatingPointTraps finds them. The thread's traps, handlers, checks
// and flags are as before once it is gone. For a run made in the process
// where no copy of it can be made (the check's probe on Windows).
class RunComputation {
 public:
  explicit RunComputation(MathFaultHandler handler);
  ~RunComputation();
  RunComputation(const RunComputation&) = delete;
  RunComputation& operator=(const RunComputation&) = delete;

 private:
  int traps_;
  MathFaultHandler handler_;
  MathFaultHandler threadHandler_;
  bool flagChecks_;
};

// Whether f ran through during a trial without raising an invalid
// operation, a division by zero or an overflow, or a function fault; what
// it computed is then what it computes under the run's traps.
template <class F>
bool withoutFault(F&& f);

// Unmasks the invalid, divide-by-zero and overflow traps and routes them to
// the handler; where the processor cannot trap, turns on the calling
// thread's flag tests instead.
void enableFloatingPointTraps();

// Ends the run with the fault whose flag is raised, if the calling thread
// tests flags and one is; does nothing where traps stopped the fault at the
// operation itself.
inline void checkFloatingPointFlags();

[[noreturn]] void raiseMathFault(MathFault fault, const char* function);

// While alive, every trap is masked, with no handler of its own: what
// overflows or divides by zero gives its infinity or NaN, as in a program
// that never enabled the traps (zevivad-check's own arithmetic).
class TrapsMask {
 public:
  TrapsMask();
  ~TrapsMask();
  TrapsMask(const TrapsMask&) = delete;
  TrapsMask& operator=(const TrapsMask&) = delete;

 private:
  int traps_;
  bool flagChecks_;
};

namespace detail {
struct TrialFault {};
void clearExceptionFlags();
bool trappedExceptionRaised();
// Set on a thread that cannot trap, while no trial or mask is alive on it.
extern constinit thread_local bool flagChecks;
void faultFromFlags();
}  // namespace detail

inline void checkFloatingPointFlags() {
  if (detail::flagChecks) detail::faultFromFlags();
}

template <class F>
bool withoutFault(F&& f) {
  detail::clearExceptionFlags();
  try {
    f();
  } catch (const detail::TrialFault&) {
    return false;
  }
  return !detail::trappedExceptionRaised();
}

}  // namespace zevivad
