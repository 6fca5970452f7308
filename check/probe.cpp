#include "check/probe.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "companion/prepared_deck.h"
#include "files/system_platform.h"
#include "numeric/floating_point.h"
#include "numeric/single_precision.h"
#ifndef _WIN32
#include "process/child_process.h"
#endif

namespace zevivad {
namespace {

enum class Kind : std::int32_t { Form = 1, Blade, FailedFit, Hull, Factors, Speed, Truncated, Finished, Fault };

// One message from the child: a fixed size, written whole by one write.
struct Message {
  Kind kind;
  std::int32_t status;
  std::int32_t stage;  // of a fault: 0 the phase, 1 a speed, 2 the report
  std::int64_t index;
  double V;
  char code[8];  // of a fault: its failure code ("M6201")
  char payload[1024];
};
static_assert(std::is_trivially_copyable_v<HullForm> && sizeof(HullForm) <= sizeof(Message::payload));
static_assert(std::is_trivially_copyable_v<PropulsionFactors>);
static_assert(sizeof(ProbeSpeed) <= sizeof(Message::payload));

std::int32_t stage = 0;
std::int64_t currentSpeed = 0;
double currentV = 0;

void take(const Message& m, ProbeResult& result, const InputDeck& deck);

#ifdef _WIN32
// Windows has no copy of a process to run the calculation in: it runs
// here, each message taken as it is sent, and its end (a fault found by the
// flags, or the last message) thrown back to probeCalculation. A fault is
// never a trap there, so it is always found in the run's own code.
struct ChildEnded {};
ProbeResult* receiving = nullptr;
const InputDeck* receivingDeck = nullptr;

void send(const Message& m) { take(m, *receiving, *receivingDeck); }
[[noreturn]] void endChild() { throw ChildEnded{}; }
#else
int channel = -1;  // the pipe to the parent
void send(const Message& m) { (void)writeAllBytes(channel, reinterpret_cast<const char*>(&m), sizeof m); }
[[noreturn]] void endChild() {
  ::close(channel);
  _exit(0);
}
#endif

template <class T>
T payloadOf(const Message& m) {
  T value;
  std::memcpy(&value, m.payload, sizeof value);
  return value;
}

template <class T>
void sendValue(Kind kind, const T& value, std::int64_t index = 0) {
  Message m{};
  m.kind = kind;
  m.index = index;
  std::memcpy(m.payload, &value, sizeof value);
  send(m);
}

void onChildFault(MathFault fault, const char* function) {
  const Failure failure = Failure::math(fault, function);
  Message m{};
  m.kind = Kind::Fault;
  m.status = exitStatusOf(failure.code);
  m.index = currentSpeed;
  m.V = currentV;
  const std::size_t n = formatFailureReport(failure, m.payload, sizeof m.payload - 1);
  m.payload[n] = '\0';
  std::strncpy(m.code, failureCodeText(failure.code), sizeof m.code - 1);
  m.stage = stage;
  send(m);
  endChild();
}

class Teller : public CalculationObserver {
 public:
  void phaseStep(PhaseStep step, const Calculation& c) override {
    switch (step) {
      case PhaseStep::FormQuantities: sendValue(Kind::Form, c.hull()); break;
      case PhaseStep::BladeSection: {
        sendValue(Kind::Blade, std::array<double, 2>{c.deck().c075, c.deck().tc075});
        break;
      }
      case PhaseStep::HullCoefficients: sendValue(Kind::Hull, c.hull()); break;
      case PhaseStep::PropulsionFactors: sendValue(Kind::Factors, c.factors()); break;
      default: break;
    }
  }
};

[[noreturn]] void runChild(const InputDeck& deck, const SpeedRange& range) {
  setMathFaultHandler(onChildFault);
  enableFloatingPointTraps();
  Calculation calculation(deck);
  Teller teller;
  if (auto failed = calculation.prepare(&teller)) {
    Message m{};
    m.kind = Kind::FailedFit;
    m.status = failed->status;
    send(m);
    endChild();
  }
  // Each speed told as it is done; the phase's stage until the first.
  struct Speeds : SpeedVisitor {
    CalculationObserver* speedBegins(std::int64_t number, double Vms) override {
      if (number > kMaxProbeSpeeds) {
        Message m{};
        m.kind = Kind::Truncated;
        send(m);
        endChild();
      }
      stage = 1;
      currentSpeed = number;
      currentV = Vms / knot;
      return nullptr;
    }
    void speedDone(std::int64_t number, const SpeedEvaluation& speed) override {
      const SpeedResult& r = speed.result;
      sendValue(Kind::Speed, ProbeSpeed{r.V, r.Fn, r.J, r.CA}, number);
    }
    void reportBegins() override {
      stage = 2;
      currentSpeed = 0;
    }
  } speeds;
  runAsTheProgram(calculation, range, &speeds);
  Message m{};
  m.kind = Kind::Finished;
  send(m);
  endChild();
}

void take(const Message& m, ProbeResult& result, const InputDeck& deck) {
  switch (m.kind) {
    case Kind::Form: result.form = payloadOf<HullForm>(m); break;
    case Kind::Blade: {
      const auto section = payloadOf<std::array<double, 2>>(m);
      InputDeck d = deck;
      d.c075 = section[0];
      d.tc075 = section[1];
      result.bladeSection = d;
      break;
    }
    case Kind::FailedFit: result.failedFit = m.status; break;
    case Kind::Hull: result.hull = payloadOf<HullForm>(m); break;
    case Kind::Factors: result.factors = payloadOf<PropulsionFactors>(m); break;
    case Kind::Speed:
      result.speeds.push_back(payloadOf<ProbeSpeed>(m));
      result.speedCount = m.index;
      break;
    case Kind::Truncated: result.truncated = true; break;
    case Kind::Finished: result.finished = true; break;
    case Kind::Fault: {
      ProbeFault f;
      f.report = m.payload;
      f.code = m.code;
      f.exitStatus = m.status;
      f.speed = m.index;
      f.V = m.V;
      f.stage = m.stage == 0 ? "phase" : m.stage == 1 ? "speed" : "report";
      result.fault = f;
      break;
    }
  }
}

// The child ended without a word: it was killed or crashed.
void noteAnEndWithoutAWord(ProbeResult& result) {
  if (!result.fault && !result.finished && !result.truncated && !result.failedFit) {
    ProbeFault f;
    f.code = "crash";
    f.report = "the calculation ended without a report";
    f.stage = "phase";
    result.fault = f;
  }
}

}  // namespace

void ProbeRecorder::phaseStep(PhaseStep step, const Calculation& c) {
  switch (step) {
    case PhaseStep::FormQuantities: result_.form = c.hull(); break;
    case PhaseStep::BladeSection: result_.bladeSection = c.deck(); break;
    case PhaseStep::HullCoefficients: result_.hull = c.hull(); break;
    case PhaseStep::PropulsionFactors: result_.factors = c.factors(); break;
    default: break;
  }
}

void ProbeRecorder::speedDone(const SpeedResult& r) {
  ++result_.speedCount;
  if (result_.speedCount <= kMaxProbeSpeeds) result_.speeds.push_back(ProbeSpeed{r.V, r.Fn, r.J, r.CA});
  else result_.truncated = true;
}

void ProbeRecorder::expect(std::int64_t speeds) {
  result_.speeds.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(speeds, 0, kMaxProbeSpeeds)));
}

ProbeResult& ProbeRecorder::finished() {
  result_.finished = true;
  return result_;
}

#ifdef _WIN32
ProbeResult probeCalculation(const InputDeck& completedDeck, const SpeedRange& range) {
  ProbeResult result;
  receiving = &result;
  receivingDeck = &completedDeck;
  stage = 0;
  currentSpeed = 0;
  currentV = 0;
  try {
    const RunComputation run(onChildFault);
    runChild(completedDeck, range);
  } catch (const ChildEnded&) {
  }
  receiving = nullptr;
  receivingDeck = nullptr;
  noteAnEndWithoutAWord(result);
  return result;
}
#else
ProbeResult probeCalculation(const InputDeck& completedDeck, const SpeedRange& range) {
  ProbeResult result;
  int fds[2];
  if (::pipe(fds) != 0) return result;
  const pid_t child = forkChild();
  if (child < 0) return result;
  if (child == 0) {
    ::close(fds[0]);
    channel = fds[1];
    runChild(completedDeck, range);
  }
  ::close(fds[1]);
  Message m;
  while (readAllBytes(fds[0], reinterpret_cast<char*>(&m), sizeof m)) take(m, result, completedDeck);
  ::close(fds[0]);
  (void)waitForChild(child);
  noteAnEndWithoutAWord(result);
  return result;
}
#endif

}  // namespace zevivad
