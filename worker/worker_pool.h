#pragma once
// A runner's zevivad-worker processes, each computing one request at a
// time. A request waits for an idle worker; a worker whose answer does not
// come within the time allowed is killed, one that ends (a fault of the
// arithmetic after its answer, a crash, a kill) is replaced, so nothing a
// deck does reaches the runner or another request. The server and the
// Python module each keep one pool; both ignore SIGPIPE, as a runner must,
// so that a worker gone is seen as its pipe's error.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "worker/protocol.h"

namespace zevivad {

struct PoolLimits {
  int workers = 2;
  int answerMilliseconds = 20000;     // a run, a check, a file; -1 no limit
  long long memoryBytes = 1LL << 30;  // each worker's address space; 0 no limit
  // A reply awaited a moment on the processor (readAnswer) by a caller
  // asking alone, and each request by the workers: for a script, not for
  // a server whose callers ask at once.
  bool waitOnProcessor = false;
};

class WorkerPool {
 public:
  // program: the path of zevivad-worker.
  WorkerPool(std::string program, PoolLimits limits);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The worker's answer, or the pool's own: 503 when the time is up or
  // the worker died without a word, 500 when no worker can be started,
  // 499 (and *givenUp) when the hook gave the wait up, the worker then
  // stopped. A worker that was idle and is found gone is replaced and
  // asked once more.
  WorkAnswer ask(const WorkRequest& request, const WaitHook& hook = {}, bool* givenUp = nullptr);

  // Ends the idle workers; those at work end after their answer. The pool
  // can be asked again.
  void shutdown();

  // The workers alive, idle or at work.
  int workers();

  // In a child of fork: the workers are its parent's, and stay its
  // parent's. Their pipes are closed here without a word to them (no kill,
  // no wait) and the pool starts afresh, this process's from now on. Takes
  // no lock, for the child has one thread; ask does it itself when it
  // finds itself in another process.
  void forgetInheritedWorkers();

 private:
  struct Worker {
    int pid = -1;
    int toWorker = -1;
    int fromWorker = -1;
  };
  bool start(Worker* worker);
  // The request to the worker taken and its answer; the worker given back.
  WorkAnswer askWorker(Worker& worker, bool reused, const WorkRequest& request, const WaitHook& hook, bool* givenUp,
                       bool& givenBack, bool alone);
  static void stop(Worker& worker, bool kill);
  void giveBack(Worker& worker, bool alive);

  std::string program_;
  PoolLimits limits_;
  std::mutex mutex_;
  std::condition_variable idleChanged_;
  std::vector<Worker> idle_;
  int started_ = 0;  // workers alive, idle or at work
  int asking_ = 0;   // requests asked and not yet answered
  bool closing_ = false;
  int owner_;  // the process whose workers these are
};

// The message of an answer the pool or a worker gives instead of its work
// (a JSON {"error": ...} body); empty for any other answer.
std::string errorOfAnswer(const WorkAnswer& answer);

}  // namespace zevivad
