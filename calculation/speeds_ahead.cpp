#include "calculation/speeds_ahead.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "files/ordered_work.h"
#include "numeric/floating_point.h"

namespace zevivad {
namespace {

std::atomic<int> mostWorkers{4};
constexpr std::size_t kSpeedsPerBlock = 128;

// A run of consecutive speeds and, once evaluated, their texts.
struct SpeedBlock {
  std::vector<double> Vms;
  std::vector<SpeedResult> results;
  std::string text;               // the speeds' texts one after another
  std::vector<std::size_t> ends;  // where each speed's text ends
  std::vector<bool> again;        // to be evaluated again on the calling thread
};

void evaluateBlock(Calculation& calculation, const SpeedTextForm& form, SpeedBlock& block) {
  auto evaluateAll = [&](bool eachOnItsOwn) {
    block.results.clear();
    block.text.clear();
    block.ends.clear();
    block.again.clear();
    for (double Vms : block.Vms) {
      const std::size_t before = block.text.size();
      bool faulted = false;
      SpeedResult result;
      auto evaluate = [&] {
        const SpeedEvaluation e = calculation.evaluate(Vms);
        result = e.result;
        form(e, block.text);
      };
      if (eachOnItsOwn) {
        faulted = !withoutFault(evaluate);
        if (faulted) block.text.resize(before);
      } else {
        evaluate();
      }
      block.results.push_back(result);
      block.ends.push_back(block.text.size());
      block.again.push_back(faulted);
    }
  };
  // The whole block at once, and speed by speed only when something in it
  // faulted.
  if (!withoutFault([&] { evaluateAll(false); })) evaluateAll(true);
}

}  // namespace

int speedWorkersFor(std::int64_t speedCount) {
  if (speedCount < kShortestRangeAhead) return 0;
  return std::clamp(processorsAvailable() - 1, 0, mostWorkers.load());
}

int speedWorkersFor(const SpeedRange& range) { return speedWorkersFor(range.speedCount(kShortestRangeAhead)); }

void setMostSpeedWorkers(int workers) { mostWorkers = workers; }

Status evaluateSpeedsAhead(Calculation& calculation, const SpeedRange& range, int workers, const SpeedTextForm& form,
                           const SpeedTextTake& take) {
  std::string text;
  // One speed on the calling thread, under the run's own traps.
  auto evaluateHere = [&](double Vms) {
    const SpeedEvaluation e = calculation.evaluate(Vms);
    text.clear();
    form(e, text);
    return take(e.result, text);
  };
  double Vms = range.VmsFirst;
  if (workers == 0) {
    for (; range.admits(Vms); Vms = range.next(Vms)) {
      if (Status s = evaluateHere(Vms)) return s;
    }
    return std::nullopt;
  }
  if (!range.admits(Vms)) return std::nullopt;
  // The first speed here, whatever it leaves behind.
  if (Status s = evaluateHere(Vms)) return s;
  Vms = range.next(Vms);
  if (!range.admits(Vms)) return std::nullopt;

  // A copy for each worker, and one for this thread's share.
  std::vector<std::unique_ptr<Calculation>> copies;
  for (int k = 0; k <= workers; ++k) copies.push_back(calculation.copy());
  OrderedWork<SpeedBlock> ahead(workers, [&](int worker, SpeedBlock& block) {
    const ComputingAhead computing;
    evaluateBlock(*copies[static_cast<std::size_t>(worker)], form, block);
  });
  auto fill = [&](SpeedBlock& block) {
    block.Vms.clear();
    for (; block.Vms.size() < kSpeedsPerBlock && range.admits(Vms); Vms = range.next(Vms)) block.Vms.push_back(Vms);
    return !block.Vms.empty();
  };
  Status failure;
  auto hand = [&](SpeedBlock& block) {
    std::size_t begin = 0;
    for (std::size_t i = 0; i < block.Vms.size(); ++i) {
      // A speed that faulted ahead in its turn here.
      const std::string_view formed = std::string_view(block.text).substr(begin, block.ends[i] - begin);
      const Status s = block.again[i] ? evaluateHere(block.Vms[i]) : take(block.results[i], formed);
      if (s) {
        failure = s;
        return false;
      }
      begin = block.ends[i];
    }
    return true;
  };
  ahead.run(fill, hand);
  return failure;
}

}  // namespace zevivad
