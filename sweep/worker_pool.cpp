#include "sweep/worker_pool.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <new>
#include <vector>

#include "calculation/speed_result.h"
#include "cli/program_end.h"
#include "files/failure.h"
#include "files/system_platform.h"
#include "numeric/floating_point.h"
#include "numeric/kept_results.h"
#include "process/child_process.h"

namespace zevivad {
namespace {

// A worker is handed blocks of consecutive variants and answers, variant by
// variant as each is done, with records: pieces of its lines, then its
// final record with the status.
struct Task {
  std::int64_t first;
  std::int64_t count;  // 0: no more work
};

enum class RecordKind : std::int64_t {
  Lines = 0,   // some of the variant's lines
  Final = 1,   // the status; the variant is done
  Ending = 2,  // as Final, and a fault ends the worker with it
  Fatal = 3,   // the sweep cannot go on: a variant deck that cannot be written (its path)
};

struct RecordHeader {
  RecordKind kind;
  std::int64_t variant;
  std::int64_t speeds;
  std::int64_t statusLength;
  std::int64_t warningsLength;  // the warnings follow the status
  std::int64_t linesLength;     // the lines follow the warnings
  std::int64_t hasBest;         // 1: best holds the variant's value for --best
  double best;
};

constexpr std::string_view kEmptyResults = ",,,,,,,,,,,,,,,,,,,,,,,,,,\n";  // 27 empty columns
static_assert(kEmptyResults.size() == kSpeedResultFields);
// A row of the binary table: the 27 results as doubles; without results,
// NaN.
constexpr std::size_t kBinaryRow = kSpeedResultFields * sizeof(double);
const std::array<double, kSpeedResultFields> kEmptyBinary = [] {
  std::array<double, kSpeedResultFields> a{};
  a.fill(std::numeric_limits<double>::quiet_NaN());
  return a;
}();
bool binaryRows = false;  // of the worker's settings

// Lines are sent in pieces of about this size.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// ---- the worker ------------------------------------------------------------------

// The workers running, for the interrupt handler to stop them.
std::array<pid_t, kMaxWorkers> runningWorkers{};

void stopWorkersForTermination() {
  for (pid_t pid : runningWorkers)
    if (pid > 0) ::kill(pid, SIGKILL);
  for (pid_t pid : runningWorkers)
    if (pid > 0) (void)waitForChild(pid);
}

int resultChannel = -1;
std::int64_t variantComputed = -1;
std::string valuesPrefix;  // "variant,values...," of the variant computed

// What the record writes use, reserved once, so that the fault handler
// writes its variant's rows without allocating.
char piece[kPiece + 8192];
char spoolBuffer[1 << 16];

// What a worker shares with the parent, in memory both map: the variant
// it is computing, so that a worker that dies with records not yet handed
// over has the crash put on that variant (the others it had are computed
// again), and the bays its records go out through. The worker fills one
// bay after another and tells the parent over its pipe, a block of
// variants at a time, which bay holds how many bytes; the parent gives a
// bay back once it has taken its records. The records cross to the parent
// once, read where they lie, not copied into the kernel and out again. A
// bay is taken when its turn comes, or when only one is left free, so
// that the worker seldom waits and the records of variants whose turn has
// not come are seldom copied to wait.
constexpr std::size_t kBay = std::size_t{1} << 20;
constexpr int kBays = 3;
struct SharedWithParent {
  std::atomic<std::int64_t> computing{-1};
  // Blocks computed: the parent hands out the next while the worker
  // computes, though their results may still wait in the bays.
  std::atomic<std::int64_t> blocksDone{0};
  std::atomic<std::uint32_t> bayFree[kBays] = {1, 1, 1};  // 1: the worker may fill it
  alignas(64) char bays[kBays][kBay];
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

struct BayMessage {
  std::int64_t bay;
  std::int64_t size;
};

SharedWithParent* shared = nullptr;
pid_t parentPid = 0;
int bayNow = 0;
std::size_t bayUsed = 0;  // of the bay being filled

// Until the parent has given the bay back; a worker whose parent is gone,
// or has closed its end of the pipe, ends.
void waitForBay(int bay) {
  std::atomic<std::uint32_t>& free = shared->bayFree[bay];
  while (free.load(std::memory_order_acquire) == 0) {
    const timespec patience{0, 100 * 1000 * 1000};
    (void)::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&free), FUTEX_WAIT, 0u, &patience, nullptr, 0);
    pollfd channel{resultChannel, 0, 0};
    if (::getppid() != parentPid || (::poll(&channel, 1, 0) > 0 && (channel.revents & POLLERR))) _exit(0);
  }
}

// The parent's side: the bay free again, and the worker woken if it waits.
void giveBayBack(SharedWithParent& worker, int bay) {
  std::atomic<std::uint32_t>& free = worker.bayFree[bay];
  free.store(1, std::memory_order_release);
  (void)::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&free), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

// Empty too when told: the message that ends a block wakes the parent to
// hand out the next.
void handOverBay(bool evenEmpty = false) {
  if (bayUsed == 0 && !evenEmpty) return;
  const BayMessage message{bayNow, static_cast<std::int64_t>(bayUsed)};
  shared->bayFree[bayNow].store(0, std::memory_order_relaxed);
  // The message is the release: the parent reads the bay only after it.
  if (!writeAllBytes(resultChannel, reinterpret_cast<const char*>(&message), sizeof message))
    shared->bayFree[bayNow].store(1, std::memory_order_relaxed);  // nobody listens
  bayNow = (bayNow + 1) % kBays;
  bayUsed = 0;
  waitForBay(bayNow);
}

void post(const char* data, std::size_t size) {
  // A text that fits a bay but not what is left of this one starts the
  // next, so that the parent seldom has a record in two pieces; a longer
  // one fills bay after bay.
  if (size <= kBay / 2 && bayUsed + size > kBay) handOverBay();
  while (size > 0) {
    if (bayUsed == kBay) handOverBay();
    const std::size_t k = std::min(size, kBay - bayUsed);
    std::memcpy(shared->bays[bayNow] + bayUsed, data, k);
    bayUsed += k;
    data += k;
    size -= k;
  }
}

void sendRecord(RecordKind kind, std::int64_t variant, std::int64_t speeds, std::string_view status,
                std::string_view warnings, std::string_view lines, std::optional<double> best) {
  const RecordHeader header{kind,
                            variant,
                            speeds,
                            static_cast<std::int64_t>(status.size()),
                            static_cast<std::int64_t>(warnings.size()),
                            static_cast<std::int64_t>(lines.size()),
                            best ? 1 : 0,
                            best.value_or(0.0)};
  post(reinterpret_cast<const char*>(&header), sizeof header);
  post(status.data(), status.size());
  post(warnings.data(), warnings.size());
  post(lines.data(), lines.size());
}

// The variant's lines, prefix before each row, in pieces; then its final
// record. No allocation: the fault handler sends its variant this way.
void sendVariant(RecordKind kind, std::int64_t variant, std::string_view prefix, const VariantResult& r,
                 std::string_view status) {
  std::size_t n = 0;
  auto flush = [&] {
    if (n > 0) sendRecord(RecordKind::Lines, variant, 0, {}, {}, std::string_view(piece, n), std::nullopt);
    n = 0;
  };
  auto line = [&](std::string_view row) {
    if (n + prefix.size() + row.size() > sizeof piece) flush();
    std::memcpy(piece + n, prefix.data(), prefix.size());
    std::memcpy(piece + n + prefix.size(), row.data(), row.size());
    n += prefix.size() + row.size();
    if (n >= kPiece) flush();
  };
  // The rows: those of the spool file, then those in memory; a row is well
  // under the spool buffer, so at most one is carried over between reads.
  auto rowsOf = [&](std::string_view text, std::size_t* used) {
    std::size_t begin = 0;
    if (binaryRows) {
      for (; begin + kBinaryRow <= text.size(); begin += kBinaryRow) line(text.substr(begin, kBinaryRow));
    } else {
      for (std::size_t end; (end = text.find('\n', begin)) != std::string_view::npos; begin = end + 1)
        line(text.substr(begin, end - begin + 1));
    }
    *used = begin;
  };
  if (r.speeds == 0) {
    line(binaryRows ? std::string_view(reinterpret_cast<const char*>(kEmptyBinary.data()), kBinaryRow)
                    : kEmptyResults);
  } else {
    if (r.spool >= 0 && ::lseek(r.spool, 0, SEEK_SET) == 0) {
      std::size_t kept = 0;
      for (std::int64_t left = r.spooled; left > 0;) {
        const long got = ::read(r.spool, spoolBuffer + kept,
                                std::min<std::size_t>(sizeof spoolBuffer - kept, static_cast<std::size_t>(left)));
        if (got <= 0) break;
        left -= got;
        std::size_t used = 0;
        rowsOf(std::string_view(spoolBuffer, kept + static_cast<std::size_t>(got)), &used);
        kept = kept + static_cast<std::size_t>(got) - used;
        std::memmove(spoolBuffer, spoolBuffer + used, kept);
      }
    }
    std::size_t used = 0;
    rowsOf(r.rows, &used);
  }
  // The last piece goes with the final record: a variant of a few speeds
  // is one record, which the parent hands on as it reads it when its turn
  // has come.
  sendRecord(kind, variant, r.speeds, status, kind == RecordKind::Final ? std::string_view(r.warnings) : "",
             std::string_view(piece, n), kind == RecordKind::Final ? r.best : std::nullopt);
}

void onWorkerFault(MathFault fault, const char* function) {
  // The variant that faulted, with the rows it has and its failure code as
  // the status; no allocation from here on.
  const char* code = failureCodeText(Failure::math(fault, function).code);
  const std::size_t codeLength = std::strlen(code);
  static char prefix[4096];
  std::size_t n = std::min(valuesPrefix.size(), sizeof prefix - 16);
  std::memcpy(prefix, valuesPrefix.data(), n);
  std::memcpy(prefix + n, code, codeLength);
  n += codeLength;
  prefix[n++] = ',';
  prefix[n++] = ',';  // no warnings: the run did not go through
  if (binaryRows) n = 0;  // a binary row has no prefix
  sendVariant(RecordKind::Ending, variantComputed, std::string_view(prefix, n), variantInProgress(),
              std::string_view(code, codeLength));
  handOverBay();
  _exit(0);
}

// The variant's deck written whole in place of whatever is there: a
// symbolic link is replaced, never followed.
bool writeVariantDeck(const std::string& path, const std::string& deck) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ELOOP && ::unlink(path.c_str()) == 0)
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = writeAllBytes(fd, deck.data(), deck.size());
  return ::close(fd) == 0 && written;
}

[[noreturn]] void workerMain(const Study& study, const PoolSettings& settings, int tasks) {
  resetInterruptHandlingInChild();
  runningWorkers.fill(0);
  keepResults();  // a worker runs variant after variant
  binaryRows = settings.binary;
  setMathFaultHandler(onWorkerFault);
  enableFloatingPointTraps();
  for (Task task; readAllBytes(tasks, reinterpret_cast<char*>(&task), sizeof task) && task.count > 0;) {
    for (std::int64_t v = task.first; v < task.first + task.count; ++v) {
      shared->computing.store(v, std::memory_order_relaxed);
      std::string refused;
      const std::optional<std::string> made = study.deckOf(v, &refused);
      variantComputed = v;
      valuesPrefix = std::to_string(v + 1);
      for (const std::string& value : study.valuesOf(v)) {
        valuesPrefix += ',';
        valuesPrefix += value;
      }
      valuesPrefix += ',';
      if (!made) {
        // No deck to run: one row with the reason as its status.
        VariantResult none;
        none.status = refused;
        sendVariant(RecordKind::Final, v, settings.binary ? std::string() : valuesPrefix + refused + ",,", none,
                    refused);
        continue;
      }
      const std::string& deck = *made;
      const std::string name = study.deckFileName(v);
      if (!settings.decksDirectory.empty()) {
        const std::string path = settings.decksDirectory + "/" + name;
        if (!writeVariantDeck(path, deck)) {
          sendRecord(RecordKind::Fatal, v, 0, path, {}, {}, std::nullopt);
          handOverBay();
          _exit(0);
        }
      }
      const VariantResult& r = runVariant(deck, name, settings.maxSpeeds, settings.best, settings.binary);
      // A binary row's variant, values and status are the parent's to write.
      const std::string prefix = settings.binary ? std::string() : valuesPrefix + r.status + ',' + r.warnings + ',';
      sendVariant(RecordKind::Final, v, prefix, r, r.status);
    }
    shared->blocksDone.fetch_add(1, std::memory_order_release);
    handOverBay(true);
  }
  handOverBay();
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
  SharedWithParent* shared = nullptr;
  int tasks = -1;    // the parent's end
  int results = -1;  // the parent's end
  std::deque<Block> inFlight;  // handed out, their results not all taken
  std::int64_t blocksGiven = 0;
  // The bays the worker has filled, in the order it filled them.
  std::array<BayMessage, kBays> filled{};
  int filledCount = 0;
  // The start of a record whose rest is in the next bay: [taken, kept)
  // not yet taken.
  std::vector<char> inbox;
  std::size_t taken = 0;
  std::size_t kept = 0;
};

// What a variant has sent before it is handed on, whole, once its final
// record has come (so that a worker that dies while it sends leaves no rows
// of a status its variant did not end with): its lines in memory, and
// beyond what memory may hold in an unlinked file.
struct Waiting {
  std::string lines;
  int spool = -1;
  std::int64_t spooled = 0;
  bool final = false;
  std::string status, warnings;
  std::int64_t speeds = 0;
  std::optional<double> best;
  int signal = 0;
};

class Pool {
 public:
  Pool(const Study& study, const PoolSettings& settings) : study_(study), settings_(settings) {
    signal(SIGPIPE, SIG_IGN);
    workers_.resize(static_cast<std::size_t>(std::max(1, settings.jobs)));
    // Pages are given only as the bays are used: a block of a few speeds
    // a variant fills a fraction of one.
    sharedSize_ = workers_.size() * sizeof(SharedWithParent);
    void* shared = ::mmap(nullptr, sharedSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) throw std::bad_alloc();
    shared_ = shared;
    for (std::size_t i = 0; i < workers_.size(); ++i)
      workers_[i].shared = new (static_cast<SharedWithParent*>(shared) + i) SharedWithParent;
    // Blocks of about 4000 speeds' results, at most 64 variants.
    blockSize_ = std::clamp<std::int64_t>(4000 / std::max<std::int64_t>(1, settings.speedsPerVariant), 1, 64);
  }

  ~Pool() {
    // Every worker told first, then waited for: they end side by side.
    // Bays told of after the last variant was handed on are given back.
    for (Worker& w : workers_) {
      if (stopped_ && w.pid > 0) ::kill(w.pid, SIGKILL);
      closeChannels(w);
      for (int bay = 0; bay < kBays; ++bay) giveBayBack(*w.shared, bay);
    }
    for (Worker& w : workers_) (void)reap(w);
    for (auto& [variant, r] : waiting_)
      if (r.spool >= 0) ::close(r.spool);
    ::munmap(shared_, sharedSize_);
  }

  MaybeFailure run(const ResultSink& sink, const ProgressSink& progress) {
    sink_ = &sink;
    nextWrite_ = nextDispatch_ = settings_.first;
    // Each worker has its first blocks as it starts, while the next are
    // started.
    for (Worker& w : workers_) {
      start(w);
      dispatch(w);
    }
    std::vector<pollfd> fds(workers_.size());
    while (nextWrite_ < settings_.end && !stopped_) {
      for (Worker& w : workers_) dispatch(w);
      for (std::size_t i = 0; i < workers_.size(); ++i)
        fds[i] = {workers_[i].results, static_cast<short>(workers_[i].results >= 0 ? POLLIN : 0), 0};
      if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
      for (std::size_t i = 0; i < workers_.size() && !stopped_; ++i)
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) receive(workers_[i]);
      // Handing on a variant may bring the turn to one whose records lie
      // in a bay told of before.
      for (bool taken = true; taken && !stopped_;) {
        taken = false;
        for (Worker& w : workers_) {
          if (w.filledCount > 0 && holdsNext(w)) {
            takeDue(w);
            taken = true;
          }
        }
      }
      handOn();
      progress(nextWrite_ - settings_.first);
    }
    return fatal_;
  }

 private:
  // Results that wait for their turn: at most 2 MB a worker in memory
  // (about what the workers computing blocks side by side have waiting at
  // once, which would otherwise go to a file variant by variant), the rest
  // in files; beyond the whole of it the workers whose turn has not come
  // are left to wait.
  static constexpr std::size_t kInMemoryPerWorker = std::size_t{2} << 20;
  static constexpr std::size_t kMaxWaitingBytes = std::size_t{1} << 30;

  void append(Waiting& r, std::string_view lines) {
    r.lines.append(lines);
    inMemory_ += lines.size();
    waitingBytes_ += lines.size();
    if (inMemory_ <= kInMemoryPerWorker * workers_.size()) return;
    if (r.spool < 0) {
      r.spool = unnamedScratchFile();
      if (r.spool < 0) return;  // kept in memory
    }
    if (writeAllBytes(r.spool, r.lines.data(), r.lines.size())) {
      r.spooled += static_cast<std::int64_t>(r.lines.size());
      inMemory_ -= r.lines.size();
      r.lines.clear();
      r.lines.shrink_to_fit();
    }
  }

  void hand(std::int64_t variant, const VariantView& view) {
    if (!stopped_ && !(*sink_)(variant, view)) stopped_ = true;
  }

  // The variants whose turn it is, once each has come whole.
  void handOn() {
    while (!stopped_ && !waiting_.empty() && waiting_.begin()->first == nextWrite_ && waiting_.begin()->second.final) {
      Waiting& r = waiting_.begin()->second;
      if (r.spool >= 0 && ::lseek(r.spool, 0, SEEK_SET) == 0) {
        // Whole rows a piece: the binary ones are of one size.
        const std::size_t size = kPiece - kPiece % kBinaryRow;
        std::vector<char> buffer(size);
        for (std::int64_t left = r.spooled; left > 0 && !stopped_;) {
          const std::size_t want = std::min<std::size_t>(size, static_cast<std::size_t>(left));
          if (!readAllBytes(r.spool, buffer.data(), want)) break;
          left -= static_cast<std::int64_t>(want);
          VariantView lines{r.status, r.warnings, std::string_view(buffer.data(), want), 0, std::nullopt, false, 0};
          hand(nextWrite_, lines);
        }
        ::close(r.spool);
      }
      hand(nextWrite_, VariantView{r.status, r.warnings, r.lines, r.speeds, r.best, true, r.signal});
      waitingBytes_ -= r.lines.size() + static_cast<std::size_t>(r.spooled);
      inMemory_ -= r.lines.size();
      waiting_.erase(waiting_.begin());
      ++nextWrite_;
    }
  }

  // Hands a worker blocks of variants while it has fewer than two to
  // compute and the results waiting stay within bounds.
  void dispatch(Worker& w) {
    if (w.tasks < 0) return;
    const std::int64_t window = std::max<std::int64_t>(1024, 16 * blockSize_ * static_cast<std::int64_t>(workers_.size()));
    // A block to compute again (its worker ended) is handed out whatever
    // waits: the variant whose turn it is may be in it.
    while (w.blocksGiven - w.shared->blocksDone.load(std::memory_order_acquire) < 2 &&
           (waitingBytes_ < kMaxWaitingBytes || !retry_.empty())) {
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
      ++w.blocksGiven;
    }
  }

  bool holdsNext(const Worker& w) const { return !w.inFlight.empty() && w.inFlight.front().next == nextWrite_; }

  // The messages of the bays a worker has filled, which stay where they
  // are until their records are due.
  void receive(Worker& w) {
    std::array<BayMessage, kBays> messages;
    ssize_t n = ::read(w.results, messages.data(), sizeof messages);
    if (n < 0 && errno == EINTR) return;
    // Each message is written whole, so whole messages are read.
    if (n > 0 && n % sizeof(BayMessage) != 0 &&
        !readAllBytes(w.results, reinterpret_cast<char*>(messages.data()) + n,
                      sizeof(BayMessage) - static_cast<std::size_t>(n) % sizeof(BayMessage)))
      n = 0;
    if (n > 0) {
      const std::size_t count = (static_cast<std::size_t>(n) + sizeof(BayMessage) - 1) / sizeof(BayMessage);
      for (std::size_t i = 0; i < count && w.filledCount < kBays; ++i) w.filled[w.filledCount++] = messages[i];
      dispatch(w);
      takeDue(w);
      return;
    }
    // The worker has ended: what it handed over first.
    const pid_t pid = w.pid;
    while (w.filledCount > 0 && !stopped_)
      if (!takeFirstBay(w)) break;
    if (w.pid != pid || stopped_) return;  // it ended with a fault it reported
    // The worker is gone without a word for the variant it was computing:
    // that one crashed, the rest go to another worker.
    const int signal = reap(w);
    died(w, signal);
    replace(w);
  }

  // A worker's filled bays are taken when their turn has come, or while
  // it has fewer than two free, so that it need not wait; in between, the
  // records of variants whose turn has not come stay in the bay, not
  // copied out.
  void takeDue(Worker& w) {
    while (!stopped_ && w.filledCount > 0 &&
           (holdsNext(w) || (w.filledCount >= kBays - 1 && waitingBytes_ < kMaxWaitingBytes)))
      if (!takeFirstBay(w)) return;
  }

  bool takeFirstBay(Worker& w) {
    const BayMessage first = w.filled[0];
    std::copy(w.filled.begin() + 1, w.filled.end(), w.filled.begin());
    --w.filledCount;
    return takeBay(w, first);
  }

  // The records of a bay the worker has filled, then the bay given back;
  // false when they ended the worker (it is replaced) or the pool.
  bool takeBay(Worker& w, const BayMessage& message) {
    if (message.bay < 0 || message.bay >= kBays || message.size < 0 || message.size > static_cast<std::int64_t>(kBay))
      return false;
    const int bay = static_cast<int>(message.bay);
    const char* bytes = w.shared->bays[bay];
    const auto size = static_cast<std::size_t>(message.size);
    const pid_t pid = w.pid;
    bool more = true;
    if (w.taken == w.kept) {
      // Taken where they lie; the start of a record that goes on in the
      // next bay is kept.
      std::size_t taken = 0;
      while (more && !stopped_) more = takeRecord(w, bytes, &taken, size);
      if (w.pid != pid) return false;
      w.inbox.assign(bytes + taken, bytes + size);
      w.taken = 0;
      w.kept = size - taken;
    } else {
      w.inbox.resize(w.kept);
      w.inbox.insert(w.inbox.end(), bytes, bytes + size);
      w.kept += size;
      while (more && !stopped_) more = takeRecord(w, w.inbox.data(), &w.taken, w.kept);
      if (w.pid != pid) return false;
      w.inbox.erase(w.inbox.begin(), w.inbox.begin() + static_cast<std::ptrdiff_t>(w.taken));
      w.kept -= w.taken;
      w.taken = 0;
    }
    giveBayBack(*w.shared, bay);
    return !stopped_;
  }

  // The variant a worker was computing when it died has the crash row; the
  // others it had not reported are computed again by another, what they
  // had sent forgotten (their last records may have been in the bay it
  // was filling).
  void died(Worker& w, int signal) {
    if (w.inFlight.empty()) return;
    std::int64_t victim = w.shared->computing.load(std::memory_order_relaxed);
    const bool inBlocks = std::any_of(w.inFlight.begin(), w.inFlight.end(),
                                      [victim](const Block& b) { return b.next <= victim && victim < b.end; });
    if (!inBlocks) victim = w.inFlight.front().next;
    crashed(victim, signal);
    std::deque<Block> rest;
    for (const Block& b : w.inFlight) {
      if (b.next <= victim && victim < b.end) {
        if (b.next < victim) rest.push_back({b.next, victim});
        if (victim + 1 < b.end) rest.push_back({victim + 1, b.end});
      } else {
        rest.push_back(b);
      }
    }
    for (const Block& b : rest)
      for (std::int64_t v = b.next; v < b.end; ++v) forget(v);
    w.inFlight = std::move(rest);
  }

  // What an unfinished variant has sent, dropped.
  void forget(std::int64_t variant) {
    const auto it = waiting_.find(variant);
    if (it == waiting_.end() || it->second.final) return;
    dropSent(it->second);
    waiting_.erase(it);
  }

  // The lines a variant has sent, in memory and in its file, let go.
  void dropSent(Waiting& r) {
    waitingBytes_ -= r.lines.size() + static_cast<std::size_t>(r.spooled);
    inMemory_ -= r.lines.size();
    if (r.spool >= 0) ::close(r.spool);
    r.spool = -1;
    r.spooled = 0;
    r.lines.clear();
  }

  // The variant's one row: its number, values, status crash, no warnings,
  // no results.
  void crashed(std::int64_t variant, int signal) {
    Waiting& r = waiting_[variant];
    dropSent(r);  // what it had sent is not its result
    std::string line;
    if (settings_.binary) {
      line.assign(reinterpret_cast<const char*>(kEmptyBinary.data()), kBinaryRow);
    } else {
      line = std::to_string(variant + 1);
      for (const std::string& value : study_.valuesOf(variant)) line += "," + value;
      line += ",crash,,";
      line += kEmptyResults;
    }
    append(r, line);
    r.final = true;
    r.status = "crash";
    r.signal = signal;
  }

  // One whole record of bytes[*taken, filled), if there is one.
  bool takeRecord(Worker& w, const char* bytes, std::size_t* taken, std::size_t filled) {
    const std::size_t available = filled - *taken;
    RecordHeader header;
    if (available < sizeof header) return false;
    std::memcpy(&header, bytes + *taken, sizeof header);
    const std::size_t size =
        sizeof header + static_cast<std::size_t>(header.statusLength + header.warningsLength + header.linesLength);
    if (available < size) return false;
    const char* p = bytes + *taken + sizeof header;
    const std::string_view status(p, static_cast<std::size_t>(header.statusLength));
    const std::string_view warnings(p + header.statusLength, static_cast<std::size_t>(header.warningsLength));
    const std::string_view lines(p + header.statusLength + header.warningsLength,
                                 static_cast<std::size_t>(header.linesLength));
    *taken += size;
    if (header.kind == RecordKind::Fatal) {
      fatal_ = Failure::file(FailureCode::F6503, Statement::Write, std::string(status));
      stopped_ = true;
      return false;
    }
    std::optional<double> best;
    if (header.hasBest != 0) best = header.best;
    const bool final = header.kind != RecordKind::Lines;
    if (final && !w.inFlight.empty() && w.inFlight.front().next == header.variant) {
      if (++w.inFlight.front().next == w.inFlight.front().end) w.inFlight.pop_front();
    }
    if (final && header.variant == nextWrite_ && waiting_.find(header.variant) == waiting_.end()) {
      // Whole in one record, and its turn: handed on from the inbox.
      hand(nextWrite_, VariantView{status, warnings, lines, header.speeds, best, true, 0});
      ++nextWrite_;
      handOn();
    } else {
      Waiting& r = waiting_[header.variant];
      append(r, lines);
      if (final) {
        r.final = true;
        r.status = status;
        r.warnings = warnings;
        r.speeds = header.speeds;
        r.best = best;
        if (header.variant == nextWrite_) handOn();
      }
    }
    if (header.kind == RecordKind::Ending) {
      replace(w);
      return false;
    }
    return true;
  }

  // A worker that has ended: the variants queued behind go to another.
  void replace(Worker& w) {
    for (const Block& b : w.inFlight)
      if (b.next < b.end) retry_.push_back(b);
    w.inFlight.clear();
    w.inbox.clear();
    w.taken = w.kept = 0;
    w.filledCount = 0;
    stop(w, false);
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
    w.shared->computing.store(-1, std::memory_order_relaxed);
    w.shared->blocksDone.store(0, std::memory_order_relaxed);
    w.blocksGiven = 0;
    for (std::atomic<std::uint32_t>& free : w.shared->bayFree) free.store(1, std::memory_order_relaxed);
    const pid_t parent = ::getpid();
    const pid_t pid = forkChild();
    if (pid == 0) {
      for (const Worker& other : workers_) {
        if (other.tasks >= 0) ::close(other.tasks);
        if (other.results >= 0) ::close(other.results);
      }
      ::close(tasks[1]);
      ::close(results[0]);
      resultChannel = results[1];
      shared = w.shared;
      parentPid = parent;
      workerMain(study_, settings_, tasks[0]);
    }
    ::close(tasks[0]);
    ::close(results[1]);
    w.pid = pid;
    enlistWorker(pid);
    w.tasks = tasks[1];
    w.results = results[0];
  }

  // Waits for a worker that has ended: the signal that ended it, or 0.
  int reap(Worker& w) {
    if (w.pid <= 0) return 0;
    int signal = 0;
    (void)waitForChild(w.pid, &signal);
    strikeWorker(w.pid);
    w.pid = -1;
    return signal;
  }

  // at once: the sweep stops before its end, and the workers' variants are
  // not waited for.
  void stop(Worker& w, bool atOnce) {
    if (atOnce && w.pid > 0) ::kill(w.pid, SIGKILL);
    closeChannels(w);
    (void)reap(w);
  }

  void closeChannels(Worker& w) {
    if (w.tasks >= 0) ::close(w.tasks);  // the worker reads the end and leaves
    if (w.results >= 0) ::close(w.results);
    w.tasks = w.results = -1;
  }

  const Study& study_;
  const PoolSettings& settings_;
  std::vector<Worker> workers_;
  std::deque<Block> retry_;
  std::map<std::int64_t, Waiting> waiting_;
  std::size_t waitingBytes_ = 0;  // in memory and in files
  std::size_t inMemory_ = 0;
  std::int64_t nextWrite_ = 0;
  std::int64_t nextDispatch_ = 0;
  std::int64_t blockSize_ = 1;
  void* shared_ = nullptr;
  std::size_t sharedSize_ = 0;
  const ResultSink* sink_ = nullptr;
  bool stopped_ = false;
  MaybeFailure fatal_;
};

}  // namespace

MaybeFailure runPool(const Study& study, const PoolSettings& settings, const ResultSink& sink,
                     const ProgressSink& progress) {
  if (settings.first >= settings.end) return std::nullopt;
  setInterruptHook(stopWorkersForTermination);
  Pool pool(study, settings);
  return pool.run(sink, progress);
}

}  // namespace zevivad
