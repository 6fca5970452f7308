#pragma once
// The server's worker processes: each a zevivad-serve --worker started from
// the server's own binary, computing one request at a time. A request
// waits for an idle worker; a worker whose answer does not come within the
// time allowed is killed, one that ends (a fault of the arithmetic after
// its answer, a crash, a kill) is replaced, so nothing a deck does reaches
// the server or another request.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "serve/protocol.h"

namespace zevivad {

struct PoolLimits {
  int workers = 2;
  int answerMilliseconds = 20000;  // a run, a check, a file
  long long memoryBytes = 1LL << 30;  // each worker's address space
};

class WorkerPool {
 public:
  // program: the server's binary, started with --worker.
  WorkerPool(std::string program, PoolLimits limits);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The worker's answer, or the server's own: 503 when the time is up or
  // the worker died without a word, 500 when no worker can be started.
  WorkAnswer ask(const WorkRequest& request);

 private:
  struct Worker {
    int pid = -1;
    int toWorker = -1;
    int fromWorker = -1;
  };
  bool start(Worker* worker);
  static void stop(Worker& worker, bool kill);

  std::string program_;
  PoolLimits limits_;
  std::mutex mutex_;
  std::condition_variable idleChanged_;
  std::vector<Worker> idle_;
  int started_ = 0;  // workers alive, idle or at work
};

}  // namespace zevivad
