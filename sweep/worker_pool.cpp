#include "sweep/worker_pool.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "calculation/speed_result.h"
#include "companion/program_end.h"
#include "files/failure.h"
#include "files/posix_platform.h"
#include "numeric/floating_point.h"

namespace zevivad {
namespace {

// A worker is handed blocks of consecutive variants and answers with one
// record per variant, in order: the header, the status, the rows.
struct Task {
  std::int64_t first;
  std::int64_t count;  // 0: no more work
};

struct RecordHeader {
  std::int64_t ending;  // 1: a fault ended the variant, and the worker ends with it
  std::int64_t variant;
  std::int64_t speeds;
  std::int64_t statusLength;
  std::int64_t warningsLength;  // the warnings follow the status
  std::int64_t linesLength;
  std::int64_t hasBest;  // 1: best holds the variant's value for --best
  double best;
};

constexpr std::string_view kEmptyResults = ",,,,,,,,,,,,,,,,,,,,,,,,,,\n";  // 27 empty columns
static_assert(kEmptyResults.size() == kSpeedResultFields);

// ---- the worker ------------------------------------------------------------------

// The workers running, for the interrupt handler to stop them.
std::array<pid_t, 256> runningWorkers{};

void stopWorkersForTermination() {
  for (pid_t pid : runningWorkers)
    if (pid > 0) ::kill(pid, SIGKILL);
  for (pid_t pid : runningWorkers)
    if (pid > 0) ::waitpid(pid, nullptr, 0);
}

int resultChannel = -1;
std::int64_t variantComputed = -1;
std::string batch;          // the records of the block so far, written at its end
std::string valuesPrefix;   // "variant,values...," of the variant computed

// The table's lines of a variant: the prefix with its status before each
// row of results.
std::size_t linesLength(std::size_t prefix, const VariantResult& r) {
  const std::size_t rows = static_cast<std::size_t>(r.speeds);
  return rows == 0 ? prefix + kEmptyResults.size() : rows * prefix + r.rows.size();
}

template <class Put>
void putLines(std::string_view prefix, const VariantResult& r, Put put) {
  if (r.speeds == 0) {
    put(prefix);
    put(kEmptyResults);
    return;
  }
  const std::string_view rows = r.rows;
  for (std::size_t begin = 0; begin < rows.size();) {
    const std::size_t end = rows.find('\n', begin);
    put(prefix);
    put(rows.substr(begin, end - begin + 1));
    begin = end + 1;
  }
}

void appendRecord(std::string& out, std::int64_t variant, const VariantResult& r) {
  std::string prefix = valuesPrefix;
  prefix += r.status;
  prefix += ',';
  prefix += r.warnings;
  prefix += ',';
  const RecordHeader header{0,
                            variant,
                            r.speeds,
                            static_cast<std::int64_t>(r.status.size()),
                            static_cast<std::int64_t>(r.warnings.size()),
                            static_cast<std::int64_t>(linesLength(prefix.size(), r)),
                            r.best ? 1 : 0,
                            r.best.value_or(0.0)};
  out.append(reinterpret_cast<const char*>(&header), sizeof header);
  out += r.status;
  out += r.warnings;
  putLines(prefix, r, [&](std::string_view piece) { out += piece; });
}

void onWorkerFault(MathFault fault, const char* function) {
  // The records of the block so far, then the variant that faulted with the
  // rows it has; no allocation from here on.
  (void)writeAllBytes(resultChannel, batch.data(), batch.size());
  const char* code = failureCodeText(Failure::math(fault, function).code);
  const std::size_t codeLength = std::strlen(code);
  static char prefix[4096];
  std::size_t n = std::min(valuesPrefix.size(), sizeof prefix - 16);
  std::memcpy(prefix, valuesPrefix.data(), n);
  std::memcpy(prefix + n, code, codeLength);
  n += codeLength;
  prefix[n++] = ',';
  prefix[n++] = ',';  // no warnings: the run did not go through
  const VariantResult& partial = variantInProgress();
  const RecordHeader header{1, variantComputed, partial.speeds, static_cast<std::int64_t>(codeLength), 0,
                            static_cast<std::int64_t>(linesLength(n, partial)), 0, 0.0};
  (void)writeAllBytes(resultChannel, reinterpret_cast<const char*>(&header), sizeof header);
  (void)writeAllBytes(resultChannel, code, codeLength);
  putLines(std::string_view(prefix, n), partial,
           [](std::string_view piece) { (void)writeAllBytes(resultChannel, piece.data(), piece.size()); });
  _exit(0);
}

[[noreturn]] void workerMain(const Study& study, const PoolSettings& settings, int tasks) {
  resetInterruptHandlingInChild();
  runningWorkers.fill(0);
  setMathFaultHandler(onWorkerFault);
  enableFloatingPointTraps();
  for (Task task; readAllBytes(tasks, reinterpret_cast<char*>(&task), sizeof task) && task.count > 0;) {
    batch.clear();
    for (std::int64_t v = task.first; v < task.first + task.count; ++v) {
      const std::string deck = study.deckOf(v);
      const std::string name = study.deckFileName(v);
      if (!settings.decksDirectory.empty()) {
        const std::string path = settings.decksDirectory + "/" + name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd >= 0) {
          (void)writeAllBytes(fd, deck.data(), deck.size());
          ::close(fd);
        }
      }
      variantComputed = v;
      valuesPrefix = std::to_string(v + 1);
      for (const std::string& value : study.valuesOf(v)) {
        valuesPrefix += ',';
        valuesPrefix += value;
      }
      valuesPrefix += ',';
      const VariantResult& r = runVariant(deck, name, settings.maxSpeeds, settings.best);
      appendRecord(batch, v, r);
    }
    if (!writeAllBytes(resultChannel, batch.data(), batch.size())) _exit(0);
  }
  _exit(0);
}

// ---- the parent --------------------------------------------------------------------

void enlistWorker(pid_t pid) {
  for (pid_t& slot : runningWorkers) {
    if (slot == 0) {
      slot = pid;
      return;
    }
  }
}

void strikeWorker(pid_t pid) {
  for (pid_t& slot : runningWorkers)
    if (slot == pid) slot = 0;
}

struct Block {
  std::int64_t next;  // the next variant to come back
  std::int64_t end;
};

struct Worker {
  pid_t pid = -1;
  int tasks = -1;    // the parent's end
  int results = -1;  // the parent's end
  std::deque<Block> inFlight;
  // Bytes read: [taken, filled) not yet taken as records.
  std::vector<char> inbox;
  std::size_t taken = 0;
  std::size_t filled = 0;
};

class Pool {
 public:
  Pool(const Study& study, const PoolSettings& settings) : study_(study), settings_(settings) {
    signal(SIGPIPE, SIG_IGN);
    workers_.resize(static_cast<std::size_t>(std::max(1, settings.jobs)));
    for (Worker& w : workers_) start(w);
    // Blocks of about 4000 speeds' results, at most 64 variants.
    blockSize_ = std::clamp<std::int64_t>(4000 / std::max<std::int64_t>(1, settings.speedsPerVariant), 1, 64);
  }

  ~Pool() {
    for (Worker& w : workers_) stop(w);
  }

  void run(const ResultSink& sink, const ProgressSink& progress) {
    sink_ = &sink;
    nextWrite_ = nextDispatch_ = settings_.first;
    std::vector<pollfd> fds(workers_.size());
    while (nextWrite_ < settings_.end) {
      for (Worker& w : workers_) dispatch(w);
      for (std::size_t i = 0; i < workers_.size(); ++i) fds[i] = {workers_[i].results, POLLIN, 0};
      if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
      for (std::size_t i = 0; i < workers_.size(); ++i)
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) receive(workers_[i]);
      handOn();
      progress(nextWrite_ - settings_.first);
    }
  }

 private:
  // The results waiting that are next in variant order.
  void handOn() {
    while (!ready_.empty() && ready_.begin()->first == nextWrite_) {
      const VariantResult& r = ready_.begin()->second;
      readyBytes_ -= r.rows.size();
      (*sink_)(nextWrite_, VariantView{r.status, r.warnings, r.rows, r.speeds, r.best});  // rows holds the lines here
      ready_.erase(ready_.begin());
      ++nextWrite_;
    }
  }

  // Hands a worker blocks of variants while it has fewer than two and the
  // results waiting to be written stay within bounds.
  void dispatch(Worker& w) {
    constexpr std::size_t kMaxWaitingBytes = std::size_t{256} << 20;
    const std::int64_t window = std::max<std::int64_t>(1024, 16 * blockSize_ * static_cast<std::int64_t>(workers_.size()));
    while (w.inFlight.size() < 2 && readyBytes_ < kMaxWaitingBytes) {
      Block block;
      if (!retry_.empty()) {
        block = retry_.front();
        retry_.pop_front();
      } else if (nextDispatch_ < settings_.end && nextDispatch_ < nextWrite_ + window) {
        block = {nextDispatch_, std::min(settings_.end, nextDispatch_ + blockSize_)};
        nextDispatch_ = block.end;
      } else {
        return;
      }
      const Task task{block.next, block.end - block.next};
      if (!writeAllBytes(w.tasks, reinterpret_cast<const char*>(&task), sizeof task)) {
        retry_.push_front(block);
        return;
      }
      w.inFlight.push_back(block);
    }
  }

  void receive(Worker& w) {
    constexpr std::size_t kRead = std::size_t{1} << 20;
    // Room for a read: the bytes not yet taken moved to the front.
    if (w.taken > 0) {
      std::memmove(w.inbox.data(), w.inbox.data() + w.taken, w.filled - w.taken);
      w.filled -= w.taken;
      w.taken = 0;
    }
    if (w.inbox.size() < w.filled + kRead) w.inbox.resize(w.filled + kRead);
    const ssize_t n = ::read(w.results, w.inbox.data() + w.filled, kRead);
    if (n > 0) {
      w.filled += static_cast<std::size_t>(n);
      while (takeRecord(w)) {
      }
      return;
    }
    if (n < 0 && errno == EINTR) return;
    // The worker is gone without a word for the variant it was computing:
    // that one crashed, the rest go to another worker.
    if (!w.inFlight.empty()) {
      VariantResult crashed;
      crashed.status = "crash";
      keep(w.inFlight.front().next, std::move(crashed));
      if (++w.inFlight.front().next == w.inFlight.front().end) w.inFlight.pop_front();
    }
    replace(w);
  }

  // One whole record from the inbox, if there is one.
  bool takeRecord(Worker& w) {
    const std::size_t available = w.filled - w.taken;
    RecordHeader header;
    if (available < sizeof header) return false;
    std::memcpy(&header, w.inbox.data() + w.taken, sizeof header);
    const std::size_t size =
        sizeof header + static_cast<std::size_t>(header.statusLength + header.warningsLength + header.linesLength);
    if (available < size) return false;
    const char* p = w.inbox.data() + w.taken + sizeof header;
    const std::string_view status(p, static_cast<std::size_t>(header.statusLength));
    const std::string_view warnings(p + header.statusLength, static_cast<std::size_t>(header.warningsLength));
    const std::string_view lines(p + header.statusLength + header.warningsLength,
                                 static_cast<std::size_t>(header.linesLength));
    std::optional<double> best;
    if (header.hasBest != 0) best = header.best;
    w.taken += size;
    if (!w.inFlight.empty() && w.inFlight.front().next == header.variant) {
      if (++w.inFlight.front().next == w.inFlight.front().end) w.inFlight.pop_front();
    }
    if (header.variant == nextWrite_) {
      // Next in order: handed on from the inbox, without a copy.
      (*sink_)(nextWrite_++, VariantView{status, warnings, lines, header.speeds, best});
      handOn();
    } else {
      VariantResult r;
      r.status = status;
      r.warnings = warnings;
      r.rows = lines;
      r.speeds = header.speeds;
      r.best = best;
      keep(header.variant, std::move(r));
    }
    if (header.ending != 0) {
      replace(w);
      return false;
    }
    return true;
  }

  void keep(std::int64_t variant, VariantResult r) {
    readyBytes_ += r.rows.size();
    ready_.emplace(variant, std::move(r));
  }

  // A worker that has ended: the variants queued behind go to another.
  void replace(Worker& w) {
    for (const Block& b : w.inFlight)
      if (b.next < b.end) retry_.push_back(b);
    w.inFlight.clear();
    w.taken = w.filled = 0;
    stop(w);
    start(w);
  }

  void start(Worker& w) {
    int tasks[2], results[2];
    if (::pipe(tasks) != 0) return;
    if (::pipe(results) != 0) {
      ::close(tasks[0]);
      ::close(tasks[1]);
      return;
    }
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
    (void)::fcntl(results[0], F_SETPIPE_SZ, 1 << 20);  // fewer wake-ups; the default size does too
    w.pid = pid;
    enlistWorker(pid);
    w.tasks = tasks[1];
    w.results = results[0];
  }

  void stop(Worker& w) {
    if (w.tasks >= 0) ::close(w.tasks);  // the worker reads the end and leaves
    if (w.results >= 0) ::close(w.results);
    if (w.pid > 0) {
      ::waitpid(w.pid, nullptr, 0);
      strikeWorker(w.pid);
    }
    w.tasks = w.results = -1;
    w.pid = -1;
  }

  const Study& study_;
  const PoolSettings& settings_;
  std::vector<Worker> workers_;
  std::deque<Block> retry_;
  std::map<std::int64_t, VariantResult> ready_;
  std::size_t readyBytes_ = 0;
  std::int64_t nextWrite_ = 0;
  std::int64_t nextDispatch_ = 0;
  std::int64_t blockSize_ = 1;
  const ResultSink* sink_ = nullptr;
};

}  // namespace

void runPool(const Study& study, const PoolSettings& settings, const ResultSink& sink, const ProgressSink& progress) {
  if (settings.first >= settings.end) return;
  setInterruptHook(stopWorkersForTermination);
  Pool pool(study, settings);
  pool.run(sink, progress);
}

}  // namespace zevivad
