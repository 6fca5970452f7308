#pragma once
// Blocks of work done ahead on worker threads and handed back in their
// order on the calling thread:
//
//   OrderedWork<Block> work(workers, [](int worker, Block& b) { ... });
//   work.run([&](Block& b) { ...; return true; },   // the next block, false when none is left
//            [&](Block& b) { ...; return true; });  // each block done, in order; false to stop
//
// fill and hand run on the calling thread, the work function on the
// workers (worker 0 to workers - 1), each block on one of them; while the
// calling thread waits for the next block to hand over, it does the next
// block no worker has taken itself, as worker number `workers`. At most two
// blocks per thread are under way; run stops filling at the first false and
// returns after the last block is handed over, or as soon as hand returns
// false, with nothing more handed over.

#include <sched.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zevivad {

// The processors this process may run on (its affinity, as taskset or a
// container sets it), at least 1.
inline int processorsAvailable() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

template <class Block>
class OrderedWork {
 public:
  using Work = std::function<void(int worker, Block& block)>;

  // As many workers as the system lets start, up to workers.
  OrderedWork(int workers, Work work) : work_(std::move(work)), slots_(static_cast<std::size_t>(2 * (workers + 1))) {
    try {
      for (int k = 0; k < workers; ++k) threads_.emplace_back([this, k] { workLoop(k); });
    } catch (const std::system_error&) {
      // No more threads to be had: the ones started do the work.
    }
  }

  // The workers started (with none, the calling thread does every block).
  int workers() const { return static_cast<int>(threads_.size()); }

  ~OrderedWork() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    queuedOrStopping_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  void run(const std::function<bool(Block&)>& fill, const std::function<bool(Block&)>& hand) {
    bool filling = true;
    for (;;) {
      while (filling && queued_ - handed_ < slots_.size()) {
        Slot& slot = slots_[queued_ % slots_.size()];
        if (!fill(slot.block)) {
          filling = false;
          break;
        }
        {
          std::lock_guard<std::mutex> lock(mutex_);
          slot.done = false;
          ++queued_;
        }
        queuedOrStopping_.notify_one();
      }
      if (handed_ == queued_) return;
      Slot& slot = slots_[handed_ % slots_.size()];
      for (std::unique_lock<std::mutex> lock(mutex_); !slot.done;) {
        if (taken_ == queued_) {
          done_.wait(lock, [&] { return slot.done; });
          break;
        }
        // Helping rather than waiting: the next block no worker has taken.
        Slot& mine = slots_[taken_ % slots_.size()];
        ++taken_;
        lock.unlock();
        work_(workers(), mine.block);
        lock.lock();
        mine.done = true;
      }
      if (!hand(slot.block)) return;
      std::lock_guard<std::mutex> lock(mutex_);
      ++handed_;
    }
  }

 private:
  struct Slot {
    Block block;
    bool done = false;
  };

  void workLoop(int worker) {
    for (;;) {
      Slot* slot = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        queuedOrStopping_.wait(lock, [&] { return stopping_ || taken_ < queued_; });
        if (stopping_) return;
        slot = &slots_[taken_ % slots_.size()];
        ++taken_;
      }
      work_(worker, slot->block);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot->done = true;
      }
      done_.notify_one();
    }
  }

  Work work_;
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;

  std::mutex mutex_;
  std::condition_variable queuedOrStopping_;
  std::condition_variable done_;
  std::size_t queued_ = 0;  // blocks filled so far
  std::size_t taken_ = 0;   // of them, taken by a worker
  std::size_t handed_ = 0;  // of them, handed over
  bool stopping_ = false;
};

}  // namespace zevivad
