#include "worker/worker_pool.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "process/child_process.h"

namespace zevivad {
namespace {

WorkAnswer poolAnswer(int status, const std::string& message) {
  WorkAnswer answer;
  answer.status = status;
  answer.body = nlohmann::json{{"error", message}}.dump() + "\n";
  return answer;
}

}  // namespace

// Gives an empty string for an answer that is no JSON object with a text under "error", so callers
// need not catch parse errors.
std::string errorOfAnswer(const WorkAnswer& answer) {
  if (answer.contentType != "application/json") return std::string();
  const auto j = nlohmann::json::parse(answer.body, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("error") || !j["error"].is_string()) return std::string();
  return j["error"].get<std::string>();
}

WorkerPool::WorkerPool(std::string program, PoolLimits limits)
    : program_(std::move(program)), limits_(limits), owner_(static_cast<int>(::getpid())) {}

WorkerPool::~WorkerPool() {
  if (::getpid() != owner_) forgetInheritedWorkers();
  shutdown();
}

// Closes only this process's copies of the pipe ends and leaves the children alone: they belong to
// the process that started them, whose own ends stay open.
void WorkerPool::forgetInheritedWorkers() {
  for (Worker& worker : idle_) {
    ::close(worker.toWorker);
    ::close(worker.fromWorker);
  }
  idle_.clear();
  started_ = 0;
  closing_ = false;
  owner_ = static_cast<int>(::getpid());
}

// Stops idle workers only. With 3 started and 2 idle, started_ falls to 1, and the busy one is
// stopped by giveBack, which sees closing_. A later ask opens the pool again.
void WorkerPool::shutdown() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Worker& worker : idle_) stop(worker, false);
  started_ -= static_cast<int>(idle_.size());
  idle_.clear();
  closing_ = true;
  idleChanged_.notify_all();
}

int WorkerPool::workers() {
  std::lock_guard<std::mutex> lock(mutex_);
  return started_;
}

bool WorkerPool::start(Worker* worker) {
  // The worker's memory is bounded, so a deck cannot take the machine's,
  // and so is each answer's processor time, so that a worker whose runner
  // has stopped keeping time (stopped, not ended) still ends: the worker
  // sets both limits on itself from its arguments, the time from the same
  // allowance the pool waits for.
  const std::string memory = "--memory=" + std::to_string(limits_.memoryBytes);
  const std::string processor =
      "--cpu-milliseconds=" + std::to_string(limits_.answerMilliseconds > 0 ? limits_.answerMilliseconds : 0);
  char* argv[] = {const_cast<char*>("zevivad-worker"), const_cast<char*>(memory.c_str()),
                  const_cast<char*>(processor.c_str()),
                  limits_.waitOnProcessor ? const_cast<char*>("--wait-on-processor") : nullptr, nullptr};
  const PipedProcess child = startPiped(program_.c_str(), argv);
  if (child.pid < 0) return false;
  worker->pid = child.pid;
  worker->toWorker = child.toChild;
  worker->fromWorker = child.fromChild;
  return true;
}

void WorkerPool::stop(Worker& worker, bool kill) {
  // Closing its input ends a worker that waits for a request.
  if (worker.toWorker >= 0) ::close(worker.toWorker);
  if (worker.fromWorker >= 0) ::close(worker.fromWorker);
  (void)endChild(worker.pid, kill);
  // Forgets the closed descriptors, so stopping again after a retry that could not start does not
  // close them twice.
  worker = Worker{};
}

// With alive false the caller has already stopped the process, or never had one, and only the slot
// is freed.
void WorkerPool::giveBack(Worker& worker, bool alive) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (alive && !closing_) {
    idle_.push_back(worker);
  } else {
    if (alive) stop(worker, false);
    --started_;
  }
  idleChanged_.notify_one();
}

WorkAnswer WorkerPool::ask(const WorkRequest& request, const WaitHook& hook, bool* givenUp) {
  if (givenUp) *givenUp = false;
  if (::getpid() != owner_) forgetInheritedWorkers();
  Worker worker;
  bool alone = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // True when no other request is being asked or is waiting for a worker; askWorker gets it only
    // if waitOnProcessor is set.
    alone = ++asking_ == 1;
    closing_ = false;
    idleChanged_.wait(lock, [&] { return !idle_.empty() || started_ < limits_.workers; });
    if (!idle_.empty()) {
      worker = idle_.back();
      idle_.pop_back();
    } else {
      // The slot is counted under the lock, before the process starts outside it; otherwise two
      // callers could both take the last one.
      ++started_;
    }
  }
  // Lowers asking_ on every way out of ask, exceptions included.
  struct Asked {
    WorkerPool& pool;
    ~Asked() {
      std::lock_guard<std::mutex> lock(pool.mutex_);
      --pool.asking_;
    }
  } asked{*this};
  const bool reused = worker.pid >= 0;
  if (worker.pid < 0 && !start(&worker)) {
    giveBack(worker, false);
    return poolAnswer(500, "no worker process can be started (" + program_ + ")");
  }
  // Tells the catch below whether the slot was already returned, so that started_ is not lowered
  // twice.
  bool givenBack = false;
  try {
    return askWorker(worker, reused, request, hook, givenUp, givenBack, alone && limits_.waitOnProcessor);
  } catch (...) {
    // Out of memory for an answer, say: the worker is stopped, its slot
    // given back, and the caller told.
    if (!givenBack) {
      stop(worker, true);
      giveBack(worker, false);
    }
    throw;
  }
}

WorkAnswer WorkerPool::askWorker(Worker& worker, bool reused, const WorkRequest& request, const WaitHook& hook,
                                 bool* givenUp, bool& givenBack, bool alone) {
  // Gone is preset because a failed writeRequest skips readAnswer, and must count as a lost worker
  // for the retry.
  Unanswered why = Unanswered::Gone;
  std::optional<WorkAnswer> answer;
  if (writeRequest(worker.toWorker, request))
    answer =
        readAnswer(worker.fromWorker, answerAllowance(request.kind, limits_.answerMilliseconds), hook, &why, alone);
  if (!answer && why == Unanswered::Gone && reused) {
    // A worker that was idle and is gone without a word was most likely
    // ended from outside while it waited: the request goes once more, to
    // a new one. A deck that kills its worker kills the new one too, and
    // gets its 503.
    stop(worker, true);
    if (start(&worker) && writeRequest(worker.toWorker, request))
      answer =
          readAnswer(worker.fromWorker, answerAllowance(request.kind, limits_.answerMilliseconds), hook, &why, alone);
  }
  if (answer && !answer->ending) {
    giveBack(worker, true);
    givenBack = true;
    return std::move(*answer);
  }
  // A worker that answered with ending leaves by itself; one without an answer may still be
  // computing and is killed. Stopping comes before giveBack, so the slot is not offered while the
  // old process is still being ended.
  stop(worker, !answer);
  giveBack(worker, false);
  givenBack = true;
  if (answer) return std::move(*answer);
  switch (why) {
    case Unanswered::GivenUp:
      if (givenUp) *givenUp = true;
      return poolAnswer(499, "the calculation was stopped");
    case Unanswered::TimedOut:
      // Whole seconds, rounded down: 2500 ms reads as 2 s.
      return poolAnswer(503, "the calculation took longer than " +
                                 std::to_string(answerAllowance(request.kind, limits_.answerMilliseconds) / 1000) +
                                 " s and was stopped");
    case Unanswered::Gone:
      break;
  }
  return poolAnswer(503, "the worker process ended without an answer (killed or out of memory)");
}

}  // namespace zevivad
