#include "sweep/worker_pool.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "files/failure.h"
#include "numeric/floating_point.h"

namespace zevivad {
namespace {

struct ResultHeader {
  std::int64_t ending;  // 1: a fault ended the variant, and the worker ends with it
  std::int64_t variant;
  std::int64_t speeds;
  std::int64_t statusLength;
  std::int64_t rowsLength;
};

bool writeAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t k = ::write(fd, data, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool readAll(int fd, char* data, std::size_t n) {
  while (n > 0) {
    ssize_t k = ::read(fd, data, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    data += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

// ---- the worker ------------------------------------------------------------------

int resultChannel = -1;
std::int64_t variantComputed = -1;

void sendResult(std::int64_t variant, const char* status, std::size_t statusLength, const std::string& rows,
                std::int64_t speeds, bool ending) {
  const ResultHeader header{ending ? 1 : 0, variant, speeds, static_cast<std::int64_t>(statusLength),
                            static_cast<std::int64_t>(rows.size())};
  (void)writeAll(resultChannel, reinterpret_cast<const char*>(&header), sizeof header);
  (void)writeAll(resultChannel, status, statusLength);
  (void)writeAll(resultChannel, rows.data(), rows.size());
}

void onWorkerFault(MathFault fault, const char* function) {
  const char* code = failureCodeText(Failure::math(fault, function).code);
  const VariantResult& partial = variantInProgress();
  sendResult(variantComputed, code, std::strlen(code), partial.rows, partial.speeds, true);
  _exit(0);
}

[[noreturn]] void workerMain(const Study& study, const PoolSettings& settings, int tasks) {
  setMathFaultHandler(onWorkerFault);
  enableFloatingPointTraps();
  for (std::int64_t v; readAll(tasks, reinterpret_cast<char*>(&v), sizeof v) && v >= 0;) {
    const std::string deck = study.deckOf(v);
    const std::string name = study.deckFileName(v);
    if (!settings.decksDirectory.empty()) {
      const std::string path = settings.decksDirectory + "/" + name;
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd >= 0) {
        (void)writeAll(fd, deck.data(), deck.size());
        ::close(fd);
      }
    }
    variantComputed = v;
    const VariantResult r = runVariant(deck, name, settings.maxSpeeds);
    sendResult(v, r.status.data(), r.status.size(), r.rows, r.speeds, false);
  }
  _exit(0);
}

// ---- the parent --------------------------------------------------------------------

struct Worker {
  pid_t pid = -1;
  int tasks = -1;    // the parent's end
  int results = -1;  // the parent's end
  std::deque<std::int64_t> inFlight;
};

class Pool {
 public:
  Pool(const Study& study, const PoolSettings& settings) : study_(study), settings_(settings) {
    signal(SIGPIPE, SIG_IGN);
    workers_.resize(static_cast<std::size_t>(std::max(1, settings.jobs)));
    for (Worker& w : workers_) start(w);
  }

  ~Pool() {
    for (Worker& w : workers_) stop(w);
  }

  void run(const ResultSink& sink, const ProgressSink& progress) {
    std::int64_t nextWrite = settings_.first, nextDispatch = settings_.first;
    const std::int64_t window = std::max<std::int64_t>(256, 8 * static_cast<std::int64_t>(workers_.size()));
    std::map<std::int64_t, VariantResult> ready;
    std::vector<pollfd> fds(workers_.size());
    while (nextWrite < settings_.end) {
      // Hand out work: two variants a worker, within the window.
      for (Worker& w : workers_) {
        while (w.inFlight.size() < 2 && (!retry_.empty() || (nextDispatch < settings_.end &&
                                                             nextDispatch < nextWrite + window))) {
          std::int64_t v;
          if (!retry_.empty()) {
            v = retry_.front();
            retry_.pop_front();
          } else {
            v = nextDispatch++;
          }
          if (!writeAll(w.tasks, reinterpret_cast<const char*>(&v), sizeof v)) {
            retry_.push_front(v);
            break;
          }
          w.inFlight.push_back(v);
        }
      }
      for (std::size_t i = 0; i < workers_.size(); ++i) fds[i] = {workers_[i].results, POLLIN, 0};
      if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
      for (std::size_t i = 0; i < workers_.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        Worker& w = workers_[i];
        ResultHeader header;
        if (readAll(w.results, reinterpret_cast<char*>(&header), sizeof header)) {
          VariantResult r;
          r.status.resize(static_cast<std::size_t>(header.statusLength));
          r.rows.resize(static_cast<std::size_t>(header.rowsLength));
          r.speeds = header.speeds;
          if (readAll(w.results, r.status.data(), r.status.size()) && readAll(w.results, r.rows.data(), r.rows.size())) {
            if (!w.inFlight.empty() && w.inFlight.front() == header.variant) w.inFlight.pop_front();
            ready.emplace(header.variant, std::move(r));
            if (header.ending == 0) continue;
            replace(w);
            continue;
          }
        }
        // The worker is gone: after a fault it has sent its variant, and
        // the variants queued behind go to another; one that died without
        // a word leaves its variant crashed.
        if (!w.inFlight.empty()) {
          VariantResult crashed;
          crashed.status = "crash";
          ready.emplace(w.inFlight.front(), crashed);
          w.inFlight.pop_front();
        }
        replace(w);
      }
      while (!ready.empty() && ready.begin()->first == nextWrite) {
        sink(nextWrite, ready.begin()->second);
        ready.erase(ready.begin());
        ++nextWrite;
      }
      progress(nextWrite - settings_.first);
    }
  }

 private:
  // A worker that has ended: the variants queued behind go to another.
  void replace(Worker& w) {
    for (std::int64_t v : w.inFlight) retry_.push_back(v);
    w.inFlight.clear();
    stop(w);
    start(w);
  }

  void start(Worker& w) {
    int tasks[2], results[2];
    if (::pipe(tasks) != 0 || ::pipe(results) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (const Worker& other : workers_) {
        if (other.tasks >= 0) ::close(other.tasks);
        if (other.results >= 0) ::close(other.results);
      }
      ::close(tasks[1]);
      ::close(results[0]);
      resultChannel = results[1];
      workerMain(study_, settings_, tasks[0]);
    }
    ::close(tasks[0]);
    ::close(results[1]);
    w.pid = pid;
    w.tasks = tasks[1];
    w.results = results[0];
  }

  void stop(Worker& w) {
    if (w.tasks >= 0) ::close(w.tasks);  // the worker reads the end and leaves
    if (w.results >= 0) ::close(w.results);
    if (w.pid > 0) ::waitpid(w.pid, nullptr, 0);
    w.tasks = w.results = -1;
    w.pid = -1;
  }

  const Study& study_;
  const PoolSettings& settings_;
  std::vector<Worker> workers_;
  std::deque<std::int64_t> retry_;
};

}  // namespace

void runPool(const Study& study, const PoolSettings& settings, const ResultSink& sink, const ProgressSink& progress) {
  if (settings.first >= settings.end) return;
  Pool pool(study, settings);
  pool.run(sink, progress);
}

}  // namespace zevivad
