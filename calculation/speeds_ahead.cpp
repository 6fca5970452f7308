#include "calculation/speeds_ahead.h"

#include <fenv.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "numeric/floating_point.h"

namespace zevivad {
namespace {

constexpr std::int64_t kShortestRangeAhead = 1024;  // speeds
constexpr int kMostWorkers = 4;
constexpr std::size_t kSpeedsPerBlock = 128;
constexpr int kTrappedExceptions = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// A run of consecutive speeds, handed to one worker at a time.
struct Block {
  enum class State { Free, Queued, Done };
  State state = State::Free;
  std::vector<double> Vms;
  std::string text;                // the speeds' texts one after another
  std::vector<std::size_t> ends;   // where each speed's text ends
  std::vector<bool> again;         // to be evaluated again on the calling thread
};

struct FunctionFault {};

[[noreturn]] void throwFunctionFault(MathFault, const char*) { throw FunctionFault{}; }

class SpeedsAhead {
 public:
  SpeedsAhead(const Calculation& calculation, int workers, SpeedTextForm form)
      : form_(form), blocks_(static_cast<std::size_t>(2 * workers)) {
    for (int k = 0; k < workers; ++k) copies_.push_back(calculation.copy());
    for (int k = 0; k < workers; ++k) threads_.emplace_back([this, k] { work(*copies_[static_cast<std::size_t>(k)]); });
  }

  ~SpeedsAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // The speeds from Vms on, in order.
  Status run(Calculation& calculation, const SpeedRange& range, double Vms, const SpeedTextTake& take) {
    bool exhausted = false;
    std::string again;
    for (;;) {
      // Every free block filled with the next speeds and queued.
      while (!exhausted && queued_ - handed_ < blocks_.size()) {
        Block& block = blocks_[queued_ % blocks_.size()];
        block.Vms.clear();
        for (; block.Vms.size() < kSpeedsPerBlock && range.admits(Vms); Vms = range.next(Vms)) block.Vms.push_back(Vms);
        if (block.Vms.empty()) {
          exhausted = true;
          break;
        }
        {
          std::lock_guard<std::mutex> lock(mutex_);
          block.state = Block::State::Queued;
          ++queued_;
        }
        workAvailable_.notify_one();
      }
      if (handed_ == queued_) return std::nullopt;

      Block& block = blocks_[handed_ % blocks_.size()];
      {
        std::unique_lock<std::mutex> lock(mutex_);
        blockDone_.wait(lock, [&] { return block.state == Block::State::Done; });
      }
      std::size_t begin = 0;
      for (std::size_t i = 0; i < block.Vms.size(); ++i) {
        Status s;
        if (block.again[i]) {
          again.clear();
          form_(calculation.evaluate(block.Vms[i]), again);
          s = take(again);
        } else {
          s = take(std::string_view(block.text).substr(begin, block.ends[i] - begin));
        }
        if (s) return s;
        begin = block.ends[i];
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        block.state = Block::State::Free;
        ++handed_;
      }
    }
  }

 private:
  void work(Calculation& calculation) {
    setThreadMathFaultHandler(throwFunctionFault);
    fedisableexcept(FE_ALL_EXCEPT);
    for (;;) {
      Block* block = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        workAvailable_.wait(lock, [&] { return stopping_ || taken_ < queued_; });
        if (stopping_) return;
        block = &blocks_[taken_ % blocks_.size()];
        ++taken_;
      }
      evaluateBlock(calculation, *block);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        block->state = Block::State::Done;
      }
      blockDone_.notify_one();
    }
  }

  void evaluateBlock(Calculation& calculation, Block& block) {
    block.text.clear();
    block.ends.clear();
    block.again.clear();
    for (double Vms : block.Vms) {
      const std::size_t before = block.text.size();
      bool faulted = false;
      feclearexcept(FE_ALL_EXCEPT);
      try {
        form_(calculation.evaluate(Vms), block.text);
      } catch (const FunctionFault&) {
        faulted = true;
      }
      if (faulted || fetestexcept(kTrappedExceptions) != 0) {
        block.text.resize(before);
        faulted = true;
      }
      block.ends.push_back(block.text.size());
      block.again.push_back(faulted);
    }
  }

  SpeedTextForm form_;
  std::vector<Block> blocks_;
  std::vector<std::unique_ptr<Calculation>> copies_;
  std::vector<std::thread> threads_;

  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable blockDone_;
  std::size_t queued_ = 0;  // blocks queued so far
  std::size_t taken_ = 0;   // of them, taken by a worker
  std::size_t handed_ = 0;  // of them, handed over
  bool stopping_ = false;
};

}  // namespace

int speedWorkersFor(std::int64_t speedCount) {
  if (speedCount < kShortestRangeAhead) return 0;
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors - 1, 0, kMostWorkers);
}

Status evaluateSpeedsAhead(Calculation& calculation, const SpeedRange& range, int workers, SpeedTextForm form,
                           const SpeedTextTake& take) {
  std::string text;
  double Vms = range.VmsFirst;
  // The first speed here, and all of them without workers.
  for (; range.admits(Vms); Vms = range.next(Vms)) {
    text.clear();
    form(calculation.evaluate(Vms), text);
    if (Status s = take(text)) return s;
    if (workers > 0) {
      Vms = range.next(Vms);
      break;
    }
  }
  if (workers == 0 || !range.admits(Vms)) return std::nullopt;
  SpeedsAhead ahead(calculation, workers, form);
  return ahead.run(calculation, range, Vms, take);
}

}  // namespace zevivad
