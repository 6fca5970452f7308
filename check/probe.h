#pragma once
// The whole calculation of a deck run as zevivad runs it, in a child
// process, so that a fault ends the child and not the check: what it
// computed up to where it stopped, and how it stopped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calculation/calculation.h"
#include "deck/speed_range.h"

namespace zevivad {

struct ProbeSpeed {
  double V = 0;   // kn
  double Fn = 0;
  double J = 0;
  double CA = 0;
};

struct ProbeFault {
  std::string code;    // "M6201"
  std::string report;  // the failure report zevivad prints
  int exitStatus = 1;
  std::string stage;   // "phase", "speed", "report"
  std::int64_t speed = 0;  // 1-based, for a fault at a speed
  double V = 0;            // kn, for a fault at a speed
};

struct ProbeResult {
  std::optional<HullForm> form;          // the form quantities and estimates
  std::optional<InputDeck> bladeSection;  // the deck after the blade-section estimates
  std::optional<std::int32_t> failedFit;  // the fit status that ended the phase
  std::optional<HullForm> hull;          // with the hull coefficients
  std::optional<PropulsionFactors> factors;
  std::vector<ProbeSpeed> speeds;         // the first kMaxProbeSpeeds
  std::int64_t speedCount = 0;            // speeds computed
  bool truncated = false;                 // stopped after kMaxProbeSpeeds
  bool finished = false;                  // went through to the end of the report
  std::optional<ProbeFault> fault;
};

inline constexpr std::int64_t kMaxProbeSpeeds = 1000000;

// The deck must be completed and its speed range must end.
ProbeResult probeCalculation(const InputDeck& completedDeck, const SpeedRange& range);

// The same result of a run made in this process that went through (a sweep
// worker's), told the phase's steps as the calculation's observer and each
// speed as it is done.
class ProbeRecorder : public CalculationObserver {
 public:
  void phaseStep(PhaseStep step, const Calculation& calculation) override;
  void speedDone(const SpeedResult& result);
  // The speeds to come, so that their record is made once at its size
  // (a million speeds are 32 MB; grown by doubling, half as much again).
  void expect(std::int64_t speeds);
  // The run went through: the result, for checkDeck to take.
  ProbeResult& finished();

 private:
  ProbeResult result_;
};

}  // namespace zevivad
