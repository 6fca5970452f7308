#include "serve/worker_pool.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "files/posix_platform.h"
#include "process/child_process.h"

namespace zevivad {
namespace {

WorkAnswer serverAnswer(int status, const std::string& message) {
  WorkAnswer answer;
  answer.status = status;
  answer.body = nlohmann::json{{"error", message}}.dump() + "\n";
  return answer;
}

}  // namespace

WorkerPool::WorkerPool(std::string program, PoolLimits limits) : program_(std::move(program)), limits_(limits) {}

WorkerPool::~WorkerPool() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Worker& worker : idle_) stop(worker, false);
  idle_.clear();
}

bool WorkerPool::start(Worker* worker) {
  // The worker's memory is bounded, so a deck cannot take the machine's:
  // the limit is set in the worker by its argument.
  const std::string memory = "--worker-memory=" + std::to_string(limits_.memoryBytes);
  char* argv[] = {const_cast<char*>("zevivad-serve"), const_cast<char*>("--worker"),
                  const_cast<char*>(memory.c_str()), nullptr};
  const PipedProcess child = startPiped(program_.c_str(), argv);
  if (child.pid < 0) return false;
  worker->pid = child.pid;
  worker->toWorker = child.toChild;
  worker->fromWorker = child.fromChild;
  return true;
}

void WorkerPool::stop(Worker& worker, bool kill) {
  if (worker.toWorker >= 0) ::close(worker.toWorker);
  if (worker.fromWorker >= 0) ::close(worker.fromWorker);
  (void)endChild(worker.pid, kill);
  worker = Worker{};
}

WorkAnswer WorkerPool::ask(const WorkRequest& request) {
  Worker worker;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    idleChanged_.wait(lock, [&] { return !idle_.empty() || started_ < limits_.workers; });
    if (!idle_.empty()) {
      worker = idle_.back();
      idle_.pop_back();
    } else {
      ++started_;
    }
  }
  auto giveBack = [&](bool alive) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (alive) idle_.push_back(worker);
    else --started_;
    idleChanged_.notify_one();
  };
  const bool reused = worker.pid >= 0;
  if (worker.pid < 0 && !start(&worker)) {
    giveBack(false);
    return serverAnswer(500, "no worker process can be started");
  }
  bool timedOut = false;
  std::optional<WorkAnswer> answer;
  if (writeRequest(worker.toWorker, request)) answer = readAnswer(worker.fromWorker, limits_.answerMilliseconds, &timedOut);
  if (!answer && !timedOut && reused) {
    // A worker that was idle and is gone without a word was most likely
    // ended from outside while it waited: the request goes once more, to
    // a new one. A deck that kills its worker kills the new one too, and
    // gets its 503.
    stop(worker, true);
    if (start(&worker) && writeRequest(worker.toWorker, request))
      answer = readAnswer(worker.fromWorker, limits_.answerMilliseconds, &timedOut);
  }
  if (!answer || answer->ending) {
    stop(worker, !answer);
    giveBack(false);
    if (answer) return *answer;
    return timedOut ? serverAnswer(503, "the calculation took longer than " +
                                            std::to_string(limits_.answerMilliseconds / 1000) +
                                            " s and was stopped")
                    : serverAnswer(503, "the worker process ended without an answer (killed or out of memory)");
  }
  giveBack(true);
  return *answer;
}

}  // namespace zevivad
